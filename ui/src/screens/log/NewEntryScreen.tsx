import { ScreenLayout } from "../../components/ScreenLayout";

export function NewEntryScreen() {
  return <ScreenLayout title="New entry" />;
}
