import { request } from "./client";
import { withLease } from "./lease";
import type { FilterOption, StatusBadge } from "./log";

// The Invoices tab, the invoice history and the new-invoice form. The server
// computes every list, figure, label, badge and total; the screens only
// render them and keep what the user typed and ticked.

/** A status an invoice row is tinted with (an overdue invoice shows "sent"). */
export type InvoiceTint = "draft" | "printed" | "sent" | "paid" | "void";

export interface InvoiceRow {
  id: string;
  number: string;
  badge: StatusBadge;
  tint: InvoiceTint;
  /** "Acme · 5 Mar 2025"; "—" for a client that no longer exists. */
  detail: string;
  /** The invoice's total in money format. */
  amount: string;
}

export interface InvoiceListView {
  /** Null when no invoice is in flight. */
  summary: { count: string; outstanding: string } | null;
  /** The invoices in flight, newest first. */
  rows: InvoiceRow[];
  /** "12 total": every invoice, whatever its status. */
  totalLabel: string;
}

export interface InvoiceHistoryFilters {
  /** A client id, or "" for all clients. */
  client: string;
  /** "yyyy-MM-dd" or "". */
  from: string;
  /** "yyyy-MM-dd" or "". */
  to: string;
  /** "all", "draft", "printed", "sent", "paid" or "void". */
  status: string;
}

export const noInvoiceFilters: InvoiceHistoryFilters = {
  client: "",
  from: "",
  to: "",
  status: "all",
};

export interface InvoiceHistoryView {
  /** Every client, by name. */
  clients: { id: string; name: string }[];
  statusOptions: FilterOption[];
  activeFilterCount: number;
  /** "12 invoices", "1 invoice matching filters". */
  countLine: string;
  /** At most `limit` rows, newest first. */
  rows: InvoiceRow[];
  /** "Load more (35 remaining)", or null when every match is shown. */
  loadMore: string | null;
}

/** The tables both lists are computed from. */
export const invoiceListTables = ["clients", "invoices"] as const;

export function getInvoiceList(): Promise<InvoiceListView> {
  return request<InvoiceListView>("GET", "/api/invoices");
}

/** Empty filters are left out of the query; "all" is sent as it is. */
export function getInvoiceHistory(
  filters: InvoiceHistoryFilters,
  limit: number,
): Promise<InvoiceHistoryView> {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(filters)) {
    if (value !== "") query.set(name, value);
  }
  query.set("limit", String(limit));
  return request<InvoiceHistoryView>("GET", `/api/invoices/history?${query}`);
}

// ---- The new-invoice form

export interface NewInvoiceView {
  /** Every client, by name. */
  clients: { id: string; name: string }[];
  /** The preselected client, or "" when none was asked for or it does not exist. */
  clientId: string;
  /** The proposed number, computed when the view was asked for. */
  number: string;
  /** Today, "yyyy-MM-dd". */
  issued: string;
  /** Today plus 30 days, "yyyy-MM-dd". */
  due: string;
}

export interface UnbilledWorkRow {
  id: string;
  description: string;
  /** "3 Mar · 1h 30m · +1 charge", "3 Mar · 37 mi". */
  detail: string;
  /** The entry's value without its charges. */
  value: string;
}

export interface UnbilledWorkView {
  /** The client the lists are of, or "" when there is no such client. */
  clientId: string;
  /** Changes whenever any listed entry is added, changed, billed or deleted. */
  selectionKey: string;
  /** Oldest first. */
  time: UnbilledWorkRow[];
  mileage: UnbilledWorkRow[];
  /** "No unbilled entries for this client", or null. */
  empty: string | null;
}

/** The form as typed and ticked. */
export interface InvoiceFields {
  clientId: string;
  number: string;
  /** "yyyy-MM-dd", or whatever the date picker holds. */
  issued: string;
  /** "yyyy-MM-dd" or "" for no due date. */
  due: string;
  notes: string;
  timeEntryIds: string[];
  mileageEntryIds: string[];
}

/** The tables the unbilled lists and their total are computed from. */
export const unbilledWorkTables = [
  "clients",
  "settings",
  "timeEntries",
  "mileageEntries",
] as const;

export function getNewInvoice(clientId: string): Promise<NewInvoiceView> {
  const query = new URLSearchParams();
  if (clientId !== "") query.set("clientId", clientId);
  return request<NewInvoiceView>("GET", `/api/invoices/new?${query}`);
}

export function getUnbilledWork(clientId: string): Promise<UnbilledWorkView> {
  const query = new URLSearchParams({ clientId });
  return request<UnbilledWorkView>("GET", `/api/invoices/new/entries?${query}`);
}

/** The total of the lines the ticked entries would make, charges included. */
export function getSelectionTotal(
  fields: InvoiceFields,
): Promise<{ total: string }> {
  return request<{ total: string }>("POST", "/api/invoices/new/total", fields);
}

/** Fails with the first failing check's message, having written nothing. */
export function createInvoice(
  fields: InvoiceFields,
  ticket: string | undefined,
): Promise<{ id: string }> {
  return request<{ id: string }>(
    "POST",
    "/api/invoices",
    fields,
    withLease(ticket),
  );
}
