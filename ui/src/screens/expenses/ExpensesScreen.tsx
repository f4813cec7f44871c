import { ScreenLayout } from "../../components/ScreenLayout";

export function ExpensesScreen() {
  return <ScreenLayout title="Expenses" />;
}
