import { ScreenLayout } from "../../components/ScreenLayout";

export function ConnectionsScreen() {
  return <ScreenLayout title="Connections" />;
}
