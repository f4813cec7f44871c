import { ScreenLayout } from "../../components/ScreenLayout";

export function NewClientScreen() {
  return <ScreenLayout title="New client" />;
}
