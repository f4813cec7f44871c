import { ScreenLayout } from "../../components/ScreenLayout";

export function DashboardScreen() {
  return <ScreenLayout title="Dashboard" />;
}
