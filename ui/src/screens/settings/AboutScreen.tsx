import { ScreenLayout } from "../../components/ScreenLayout";

export function AboutScreen() {
  return <ScreenLayout title="About" />;
}
