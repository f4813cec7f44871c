import { ScreenLayout } from "../../components/ScreenLayout";

export function PrintableInvoiceScreen() {
  return <ScreenLayout title="Printable invoice" />;
}
