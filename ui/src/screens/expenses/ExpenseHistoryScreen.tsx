import {
  expenseTables,
  getExpenseHistory,
  noExpenseFilters,
} from "../../api/expenses";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { HistoryScreen } from "../../components/history/HistoryScreen";
import { useHistoryState } from "../../components/history/useHistoryState";
import { paths } from "../../frame/paths";
import { DateFilter } from "../../components/history/DateFilter";
import { FilterSelect } from "../../components/history/FilterSelect";
import { ExpenseRow } from "./ExpenseRow";
import "./Expenses.css";

const pageSize = 50;

/** Every expense, newest first, with filters, the count and total of the matches, and 50 more rows at a time. */
export function ExpenseHistoryScreen() {
  const state = useHistoryState(noExpenseFilters, pageSize);
  const { filters, setFilter, limit } = state;
  const { data, error } = useLiveView(
    () => getExpenseHistory(filters, limit),
    expenseTables,
    { query: JSON.stringify([filters, limit]) },
  );

  return (
    <HistoryScreen
      className="expense-history-screen"
      back={paths.expenses()}
      backLabel="Back to Expenses"
      title="Expense History"
      panelId="expense-history-filters"
      state={state}
      activeFilterCount={data?.activeFilterCount ?? 0}
      filters={
        <>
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
        </>
      }
      clearLabel="Clear filters"
      error={error}
      loaded={data !== undefined}
      summary={
        <p className="log-history-count expense-history-summary">
          <span>{data?.countLine}</span>
          <span className="expense-history-summary__total">{data?.total}</span>
        </p>
      }
      isEmpty={data?.rows.length === 0}
      empty={{
        icon: (
          <Icon
            name="receipt"
            size={56}
            strokeWidth={1.25}
            className="log-history-empty__icon"
          />
        ),
        text: "No expenses found.",
      }}
      rows={
        <ul className="entry-list">
          {data?.rows.map((row) => (
            <li key={row.id}>
              <ExpenseRow row={row} />
            </li>
          ))}
        </ul>
      }
      more={data?.showMore ?? null}
    />
  );
}
