import { ScreenLayout } from "../../components/ScreenLayout";

export function EditClientScreen() {
  return <ScreenLayout title="Edit client" />;
}
