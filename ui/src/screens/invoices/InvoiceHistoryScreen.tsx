import {
  getInvoiceHistory,
  invoiceListTables,
  noInvoiceFilters,
} from "../../api/invoices";
import { useLiveView } from "../../api/liveView";
import {
  ClientFilter,
  HistoryScreen,
} from "../../components/history/HistoryScreen";
import { useHistoryState } from "../../components/history/useHistoryState";
import { paths } from "../../frame/paths";
import { DateFilter } from "../../components/history/DateFilter";
import { FilterSelect } from "../../components/history/FilterSelect";
import { InvoiceRows } from "./InvoiceRow";
import { NoInvoicesIcon } from "./NoInvoicesIcon";

const pageSize = 25;

/** Every invoice, newest issued first, with filters and 25 more rows at a time. */
export function InvoiceHistoryScreen() {
  const state = useHistoryState(noInvoiceFilters, pageSize);
  const { filters, setFilter, limit } = state;
  const { data, error } = useLiveView(
    () => getInvoiceHistory(filters, limit),
    invoiceListTables,
    { query: JSON.stringify([filters, limit]) },
  );

  return (
    <HistoryScreen
      className="invoice-history-screen"
      back={paths.invoices()}
      backLabel="Back to Invoices"
      title="Invoice History"
      panelId="invoice-history-filters"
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
            className="log-filters__wide"
            value={filters.status}
            options={data?.statusOptions ?? []}
            onChange={(value) => setFilter("status", value)}
          />
        </>
      }
      clearLabel="Clear all filters"
      error={error}
      loaded={data !== undefined}
      summary={<p className="log-history-count">{data?.countLine}</p>}
      isEmpty={data?.rows.length === 0}
      empty={{
        icon: <NoInvoicesIcon className="log-history-empty__icon" />,
        text: "No invoices found",
      }}
      rows={data && <InvoiceRows rows={data.rows} />}
      more={data?.loadMore ?? null}
    />
  );
}
