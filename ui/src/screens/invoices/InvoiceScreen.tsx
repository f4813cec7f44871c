import { ScreenLayout } from "../../components/ScreenLayout";

export function InvoiceScreen() {
  return <ScreenLayout title="Invoice" />;
}
