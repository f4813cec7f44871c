import { ExpenseForm } from "./ExpenseForm";

/** /expenses/new */
export function NewExpenseScreen() {
  return <ExpenseForm id={undefined} />;
}
