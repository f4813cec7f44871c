import { ScreenLayout } from "../../components/ScreenLayout";

export function LogScreen() {
  return <ScreenLayout title="Log" />;
}
