import { useState } from "react";
import {
  getLogHistory,
  type LogHistoryFilters,
  logTables,
  noHistoryFilters,
} from "../../api/log";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { paths } from "../../frame/paths";
import { ViewError } from "../../components/ViewError";
import { DateFilter } from "./DateFilter";
import { EntryRow } from "./EntryRow";
import { FilterSelect } from "./FilterSelect";
import "./LogHistoryScreen.css";

const pageSize = 25;
const panelId = "log-history-filters";

/** Every entry ever logged, newest first, with filters and 25 more rows at a time. */
export function LogHistoryScreen() {
  const [panelOpen, setPanelOpen] = useState(false);
  const [filters, setFilters] = useState<LogHistoryFilters>(noHistoryFilters);
  // Raised by "Load more"; changing the filters keeps it.
  const [limit, setLimit] = useState(pageSize);
  const { data, error } = useLiveView(
    () => getLogHistory(filters, limit),
    logTables,
    { query: JSON.stringify([filters, limit]) },
  );

  const setFilter = (name: keyof LogHistoryFilters, value: string) =>
    setFilters((current) => ({ ...current, [name]: value }));
  const activeCount = data?.activeFilterCount ?? 0;

  return (
    <div className="log-history-screen">
      <header className="log-history-header">
        <Link to={paths.log()} className="icon-button" aria-label="Back to Log">
          <Icon name="arrowLeft" size={20} />
        </Link>
        <h1 className="log-history-header__title">Log History</h1>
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
              onClick={() => setFilters(noHistoryFilters)}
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
              onClick={() => setLimit((shown) => shown + pageSize)}
            >
              {data.loadMore}
            </button>
          )}
        </>
      )}
    </div>
  );
}
