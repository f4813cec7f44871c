import { useRoute } from "../../frame/navigation";
import { ExpenseForm } from "./ExpenseForm";

/** /expenses/:id/edit */
export function EditExpenseScreen() {
  const { params } = useRoute();
  return <ExpenseForm id={params.id ?? ""} />;
}
