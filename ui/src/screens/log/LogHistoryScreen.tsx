import { getLogHistory, logTables, noHistoryFilters } from "../../api/log";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { paths } from "../../frame/paths";
import {
  ClientFilter,
  HistoryScreen,
} from "../../components/history/HistoryScreen";
import { useHistoryState } from "../../components/history/useHistoryState";
import { DateFilter } from "../../components/history/DateFilter";
import { EntryRow } from "./EntryRow";
import { FilterSelect } from "../../components/history/FilterSelect";

const pageSize = 25;

/** Every entry ever logged, newest first, with filters and 25 more rows at a time. */
export function LogHistoryScreen() {
  const state = useHistoryState(noHistoryFilters, pageSize);
  const { filters, setFilter, limit } = state;
  const { data, error } = useLiveView(
    () => getLogHistory(filters, limit),
    logTables,
    { query: JSON.stringify([filters, limit]) },
  );

  return (
    <HistoryScreen
      back={paths.log()}
      backLabel="Back to Log"
      title="Log History"
      panelId="log-history-filters"
      state={state}
      activeFilterCount={data?.activeFilterCount ?? 0}
      filters={
        <>
          <ClientFilter
            value={filters.client}
            clients={data?.clients}
            onChange={(value) => setFilter("client", value)}
          />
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
            label="Status"
            value={filters.status}
            options={data?.statusOptions ?? []}
            onChange={(value) => setFilter("status", value)}
          />
          <FilterSelect
            label="Type"
            value={filters.type}
            options={data?.typeOptions ?? []}
            onChange={(value) => setFilter("type", value)}
          />
        </>
      }
      clearLabel="Clear all filters"
      error={error}
      loaded={data !== undefined}
      summary={<p className="log-history-count">{data?.countLine}</p>}
      isEmpty={data?.rows.length === 0}
      empty={{
        icon: (
          <Icon
            name="clock"
            size={56}
            strokeWidth={1.25}
            className="log-history-empty__icon"
          />
        ),
        text: "No entries found",
      }}
      rows={
        <ul className="entry-list">
          {data?.rows.map((row) => (
            <li key={`${row.kind}:${row.id}`}>
              <EntryRow row={row} />
            </li>
          ))}
        </ul>
      }
      more={data?.loadMore ?? null}
    />
  );
}
