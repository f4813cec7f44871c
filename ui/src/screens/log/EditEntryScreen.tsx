import { ScreenLayout } from "../../components/ScreenLayout";

export function EditEntryScreen() {
  return <ScreenLayout title="Edit entry" />;
}
