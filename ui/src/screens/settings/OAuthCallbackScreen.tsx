import { ScreenLayout } from "../../components/ScreenLayout";

export function OAuthCallbackScreen() {
  return <ScreenLayout title="Signing in" />;
}
