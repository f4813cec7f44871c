import { ScreenLayout } from "../../components/ScreenLayout";

export function CompanyProfileScreen() {
  return <ScreenLayout title="Company profile" />;
}
