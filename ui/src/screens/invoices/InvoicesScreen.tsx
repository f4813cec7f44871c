import { ScreenLayout } from "../../components/ScreenLayout";

export function InvoicesScreen() {
  return <ScreenLayout title="Invoices" />;
}
