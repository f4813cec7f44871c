import { ScreenLayout } from "../../components/ScreenLayout";

export function ClientsScreen() {
  return <ScreenLayout title="Clients" />;
}
