import { getLogHistory, logTables, noHistoryFilters } from "../../api/log";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { paths } from "../../frame/paths";
import { ViewError } from "../../components/ViewError";
import { HistoryHeader } from "../../components/history/HistoryHeader";
import { useHistoryState } from "../../components/history/useHistoryState";
import { DateFilter } from "../../components/history/DateFilter";
import { EntryRow } from "./EntryRow";
import { FilterSelect } from "../../components/history/FilterSelect";

const pageSize = 25;
const panelId = "log-history-filters";

/** Every entry ever logged, newest first, with filters and 25 more rows at a time. */
export function LogHistoryScreen() {
  const {
    panelOpen,
    togglePanel,
    filters,
    setFilter,
    clearFilters,
    limit,
    showMore,
  } = useHistoryState(noHistoryFilters, pageSize);
  const { data, error } = useLiveView(
    () => getLogHistory(filters, limit),
    logTables,
    { query: JSON.stringify([filters, limit]) },
  );

  const activeCount = data?.activeFilterCount ?? 0;

  return (
    <div className="log-history-screen">
      <HistoryHeader
        back={paths.log()}
        backLabel="Back to Log"
        title="Log History"
        panelId={panelId}
        panelOpen={panelOpen}
        onTogglePanel={togglePanel}
        activeFilterCount={activeCount}
      />

      {panelOpen && (
        <div id={panelId} className="log-filters">
          <FilterSelect
            label="Client"
            className="log-filters__wide"
            value={filters.client}
            options={[
              { value: "", label: "All clients" },
              ...(data?.clients ?? []).map((client) => ({
                value: client.id,
                label: client.name,
              })),
            ]}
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
          {activeCount > 0 && (
            <button
              type="button"
              className="log-filters__clear"
              onClick={clearFilters}
            >
              <Icon name="close" size={14} strokeWidth={2} />
              Clear all filters
            </button>
          )}
        </div>
      )}

      <ViewError error={error} />
      {data && (
        <>
          <p className="log-history-count">{data.countLine}</p>
          {data.rows.length === 0 ? (
            <div className="log-history-empty">
              <Icon
                name="clock"
                size={56}
                strokeWidth={1.25}
                className="log-history-empty__icon"
              />
              <p className="log-history-empty__text">No entries found</p>
            </div>
          ) : (
            <ul className="entry-list">
              {data.rows.map((row) => (
                <li key={`${row.kind}:${row.id}`}>
                  <EntryRow row={row} />
                </li>
              ))}
            </ul>
          )}
          {data.loadMore !== null && (
            <button
              type="button"
              className="log-history-more"
              onClick={showMore}
            >
              {data.loadMore}
            </button>
          )}
        </>
      )}
    </div>
  );
}
