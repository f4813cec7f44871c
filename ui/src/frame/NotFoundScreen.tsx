import { Link } from "../components/Link";
import { ScreenLayout } from "../components/ScreenLayout";
import { dashboardPath } from "./routes";

export function NotFoundScreen() {
  return (
    <ScreenLayout title="Page not found">
      <p className="not-found__text">There is nothing at this address.</p>
      <Link to={dashboardPath} className="link">
        Go to the dashboard
      </Link>
    </ScreenLayout>
  );
}
