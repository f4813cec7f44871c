import type { ExpenseRow as Row } from "../../api/expenses";
import { Link } from "../../components/Link";
import { paths } from "../../frame/paths";
import { Icon } from "../../components/Icon";
import "../log/EntryRow.css";
import "./Expenses.css";

/** One expense, opening its edit route. */
export function ExpenseRow({ row }: { row: Row }) {
  return (
    <Link to={paths.editExpense(row.id)} className="entry-row expense-row">
      <span className="entry-row__icon expense-row__icon">
        <Icon name="receipt" size={18} />
      </span>
      <span className="entry-row__text">
        <span className="entry-row__description">{row.description}</span>
        <span className="entry-row__detail">{row.detail}</span>
      </span>
      <span className="entry-row__end">
        <span className="entry-row__value">{row.amount}</span>
      </span>
    </Link>
  );
}
