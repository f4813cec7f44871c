import { useState } from "react";
import {
  getInvoiceHistory,
  type InvoiceHistoryFilters,
  invoiceListTables,
  noInvoiceFilters,
} from "../../api/invoices";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { ViewError } from "../../components/ViewError";
import { paths } from "../../frame/paths";
import { DateFilter } from "../log/DateFilter";
import { FilterSelect } from "../log/FilterSelect";
import { InvoiceRows } from "./InvoiceRow";
import { NoInvoicesIcon } from "./NoInvoicesIcon";
import "../log/LogHistoryScreen.css";

const pageSize = 25;
const panelId = "invoice-history-filters";

/** Every invoice, newest issued first, with filters and 25 more rows at a time. */
export function InvoiceHistoryScreen() {
  const [panelOpen, setPanelOpen] = useState(false);
  const [filters, setFilters] =
    useState<InvoiceHistoryFilters>(noInvoiceFilters);
  // Raised by "Load more"; changing the filters keeps it.
  const [limit, setLimit] = useState(pageSize);
  const { data, error } = useLiveView(
    () => getInvoiceHistory(filters, limit),
    invoiceListTables,
    { query: JSON.stringify([filters, limit]) },
  );

  const setFilter = (name: keyof InvoiceHistoryFilters, value: string) =>
    setFilters((current) => ({ ...current, [name]: value }));
  const activeCount = data?.activeFilterCount ?? 0;

  return (
    <div className="log-history-screen invoice-history-screen">
      <header className="log-history-header">
        <Link
          to={paths.invoices()}
          className="icon-button"
          aria-label="Back to Invoices"
        >
          <Icon name="arrowLeft" size={20} />
        </Link>
        <h1 className="log-history-header__title">Invoice History</h1>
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
            className="log-filters__wide"
            value={filters.status}
            options={data?.statusOptions ?? []}
            onChange={(value) => setFilter("status", value)}
          />
          {activeCount > 0 && (
            <button
              type="button"
              className="log-filters__clear"
              onClick={() => setFilters(noInvoiceFilters)}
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
