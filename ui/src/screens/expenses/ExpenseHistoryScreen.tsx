import { ScreenLayout } from "../../components/ScreenLayout";

export function ExpenseHistoryScreen() {
  return <ScreenLayout title="Expense history" />;
}
