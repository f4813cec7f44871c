import { ScreenLayout } from "../../components/ScreenLayout";

export function PrintableReportScreen() {
  return <ScreenLayout title="Printable report" />;
}
