import { ScreenLayout } from "../../components/ScreenLayout";

export function SettingsScreen() {
  return <ScreenLayout title="Settings" />;
}
