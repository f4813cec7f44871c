import {
  getInvoiceHistory,
  invoiceListTables,
  noInvoiceFilters,
} from "../../api/invoices";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { ViewError } from "../../components/ViewError";
import { HistoryHeader } from "../../components/history/HistoryHeader";
import { useHistoryState } from "../../components/history/useHistoryState";
import { paths } from "../../frame/paths";
import { DateFilter } from "../../components/history/DateFilter";
import { FilterSelect } from "../../components/history/FilterSelect";
import { InvoiceRows } from "./InvoiceRow";
import { NoInvoicesIcon } from "./NoInvoicesIcon";

const pageSize = 25;
const panelId = "invoice-history-filters";

/** Every invoice, newest issued first, with filters and 25 more rows at a time. */
export function InvoiceHistoryScreen() {
  const {
    panelOpen,
    togglePanel,
    filters,
    setFilter,
    clearFilters,
    limit,
    showMore,
  } = useHistoryState(noInvoiceFilters, pageSize);
  const { data, error } = useLiveView(
    () => getInvoiceHistory(filters, limit),
    invoiceListTables,
    { query: JSON.stringify([filters, limit]) },
  );

  const activeCount = data?.activeFilterCount ?? 0;

  return (
    <div className="log-history-screen invoice-history-screen">
      <HistoryHeader
        back={paths.invoices()}
        backLabel="Back to Invoices"
        title="Invoice History"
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
            className="log-filters__wide"
            value={filters.status}
            options={data?.statusOptions ?? []}
            onChange={(value) => setFilter("status", value)}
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
              <NoInvoicesIcon className="log-history-empty__icon" />
              <p className="log-history-empty__text">No invoices found</p>
            </div>
          ) : (
            <InvoiceRows rows={data.rows} />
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
