import { ScreenLayout } from "../../components/ScreenLayout";

export function InvoiceHistoryScreen() {
  return <ScreenLayout title="Invoice history" />;
}
