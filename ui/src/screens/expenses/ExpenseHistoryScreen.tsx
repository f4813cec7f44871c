import {
  expenseTables,
  getExpenseHistory,
  noExpenseFilters,
} from "../../api/expenses";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { ViewError } from "../../components/ViewError";
import { HistoryHeader } from "../../components/history/HistoryHeader";
import { useHistoryState } from "../../components/history/useHistoryState";
import { paths } from "../../frame/paths";
import { DateFilter } from "../../components/history/DateFilter";
import { FilterSelect } from "../../components/history/FilterSelect";
import { ExpenseRow } from "./ExpenseRow";
import "./Expenses.css";

const pageSize = 50;
const panelId = "expense-history-filters";

/** Every expense, newest first, with filters, the count and total of the matches, and 50 more rows at a time. */
export function ExpenseHistoryScreen() {
  const {
    panelOpen,
    togglePanel,
    filters,
    setFilter,
    clearFilters,
    limit,
    showMore,
  } = useHistoryState(noExpenseFilters, pageSize);
  const { data, error } = useLiveView(
    () => getExpenseHistory(filters, limit),
    expenseTables,
    { query: JSON.stringify([filters, limit]) },
  );

  const activeCount = data?.activeFilterCount ?? 0;

  return (
    <div className="log-history-screen expense-history-screen">
      <HistoryHeader
        back={paths.expenses()}
        backLabel="Back to Expenses"
        title="Expense History"
        panelId={panelId}
        panelOpen={panelOpen}
        onTogglePanel={togglePanel}
        activeFilterCount={activeCount}
      />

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
              onClick={clearFilters}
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
              <Icon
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
              onClick={showMore}
            >
              {data.showMore}
            </button>
          )}
        </>
      )}
    </div>
  );
}
