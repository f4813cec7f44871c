import { ScreenLayout } from "../../components/ScreenLayout";

export function NewInvoiceScreen() {
  return <ScreenLayout title="New invoice" />;
}
