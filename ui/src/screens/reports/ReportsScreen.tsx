import { ScreenLayout } from "../../components/ScreenLayout";

export function ReportsScreen() {
  return <ScreenLayout title="Reports" />;
}
