import { ScreenLayout } from "../../components/ScreenLayout";

export function LogHistoryScreen() {
  return <ScreenLayout title="Log history" />;
}
