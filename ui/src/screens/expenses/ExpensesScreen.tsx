import { expenseTables, getExpensesHome } from "../../api/expenses";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { ViewError } from "../../components/ViewError";
import { paths } from "../../frame/paths";
import { ExpenseRow } from "./ExpenseRow";
import "../log/LogScreen.css";
import "./Expenses.css";

/** The Expenses tab: the 50 most recent expenses by day, their total, the history link and "Add Expense". */
export function ExpensesScreen() {
  const { data, error } = useLiveView(getExpensesHome, expenseTables);

  return (
    <div className="log-screen expenses-screen">
      <header className="log-band log-header">
        <div className="expenses-header__top">
          <h1 className="log-header__title">Expenses</h1>
          <Link
            to={paths.expenseHistory()}
            className="link expenses-header__history"
          >
            <Icon name="clock" size={16} />
            History
          </Link>
        </div>
        {data && (
          <p className="log-header__figures expenses-header__total">
            <span className="log-header__figure">Recent total</span>
            <span className="log-header__figure log-header__figure--accent">
              {data.recentTotal}
            </span>
          </p>
        )}
      </header>

      <div className="log-band log-screen__body">
        <ViewError error={error} />
        {data &&
          (data.groups.length === 0 ? (
            <div className="log-empty expenses-empty">
              <Icon
                name="receipt"
                size={56}
                strokeWidth={1.25}
                className="log-empty__icon"
              />
              <p className="log-empty__text">No expenses recorded yet.</p>
              <p className="expenses-empty__hint">
                Track your business expenses for your SA103 tax return.
              </p>
            </div>
          ) : (
            <div className="log-groups">
              {data.groups.map((group, index) => (
                // Labels can repeat (undated expenses), so the index keys.
                <div key={index} className="log-group">
                  <h2 className="log-group__label">{group.label}</h2>
                  <ul className="entry-list">
                    {group.rows.map((row) => (
                      <li key={row.id}>
                        <ExpenseRow row={row} />
                      </li>
                    ))}
                  </ul>
                </div>
              ))}
            </div>
          ))}
      </div>

      <nav className="log-band expenses-actions" aria-label="New expense">
        <Link to={paths.newExpense()} className="log-action log-action--time">
          <Icon name="plus" size={20} strokeWidth={2} />
          Add Expense
        </Link>
      </nav>
    </div>
  );
}
