import { useState } from "react";
import {
  type ExpenseHistoryFilters,
  expenseTables,
  getExpenseHistory,
  noExpenseFilters,
} from "../../api/expenses";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { ViewError } from "../../components/ViewError";
import { paths } from "../../frame/paths";
import { DateFilter } from "../log/DateFilter";
import { FilterSelect } from "../log/FilterSelect";
import { ExpenseIcon } from "./ExpenseIcon";
import { ExpenseRow } from "./ExpenseRow";
import "../log/LogHistoryScreen.css";
import "./Expenses.css";

const pageSize = 50;
const panelId = "expense-history-filters";

/** Every expense, newest first, with filters, the count and total of the matches, and 50 more rows at a time. */
export function ExpenseHistoryScreen() {
  const [panelOpen, setPanelOpen] = useState(false);
  const [filters, setFilters] =
    useState<ExpenseHistoryFilters>(noExpenseFilters);
  // Raised by "Show more"; changing the filters keeps it.
  const [limit, setLimit] = useState(pageSize);
  const { data, error } = useLiveView(
    () => getExpenseHistory(filters, limit),
    expenseTables,
    { query: JSON.stringify([filters, limit]) },
  );

  const setFilter = (name: keyof ExpenseHistoryFilters, value: string) =>
    setFilters((current) => ({ ...current, [name]: value }));
  const activeCount = data?.activeFilterCount ?? 0;

  return (
    <div className="log-history-screen expense-history-screen">
      <header className="log-history-header">
        <Link
          to={paths.expenses()}
          className="icon-button"
          aria-label="Back to Expenses"
        >
          <Icon name="arrowLeft" size={20} />
        </Link>
        <h1 className="log-history-header__title">Expense History</h1>
        <button
          type="button"
          className="icon-button log-history-header__filters"
          aria-label="Filters"
          aria-expanded={panelOpen}
          aria-controls={panelId}
          onClick={() => setPanelOpen((open) => !open)}
        >
          <Icon name="sliders" size={20} />
          {activeCount > 0 && (
            <span className="log-history-header__count">{activeCount}</span>
          )}
        </button>
      </header>

      {panelOpen && (
        <div id={panelId} className="log-filters">
          <DateFilter
            label="From"
            value={filters.from}
            onChange={(value) => setFilter("from", value)}
          />
          <DateFilter
            label="To"
            value={filters.to}
            onChange={(value) => setFilter("to", value)}
          />
          <FilterSelect
            label="Category"
            className="log-filters__wide"
            value={filters.category}
            options={
              data?.categories ?? [{ value: "", label: "All categories" }]
            }
            onChange={(value) => setFilter("category", value)}
          />
          {activeCount > 0 && (
            <button
              type="button"
              className="log-filters__clear"
              onClick={() => setFilters(noExpenseFilters)}
            >
              <Icon name="close" size={14} strokeWidth={2} />
              Clear filters
            </button>
          )}
        </div>
      )}

      <ViewError error={error} />
      {data && (
        <>
          <p className="log-history-count expense-history-summary">
            <span>{data.countLine}</span>
            <span className="expense-history-summary__total">{data.total}</span>
          </p>
          {data.rows.length === 0 ? (
            <div className="log-history-empty">
              <ExpenseIcon
                name="receipt"
                size={56}
                strokeWidth={1.25}
                className="log-history-empty__icon"
              />
              <p className="log-history-empty__text">No expenses found.</p>
            </div>
          ) : (
            <ul className="entry-list">
              {data.rows.map((row) => (
                <li key={row.id}>
                  <ExpenseRow row={row} />
                </li>
              ))}
            </ul>
          )}
          {data.showMore !== null && (
            <button
              type="button"
              className="log-history-more"
              onClick={() => setLimit((shown) => shown + pageSize)}
            >
              {data.showMore}
            </button>
          )}
        </>
      )}
    </div>
  );
}
