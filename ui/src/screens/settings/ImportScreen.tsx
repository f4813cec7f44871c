import { ScreenLayout } from "../../components/ScreenLayout";

export function ImportScreen() {
  return <ScreenLayout title="Import" />;
}
