import { request } from "./client";

// The two views of the Log tab. The server computes every list, figure,
// label and badge; the screens only render them.

export type EntryKind = "time" | "mileage";

/** The statuses a pill can show; each has its colours in the theme. */
export type BadgeStatus =
  | "unbilled"
  | "billed"
  | "draft"
  | "printed"
  | "sent"
  | "paid"
  | "void"
  | "overdue";

/** A status pill: its label, drawn in the theme's colours for `status`. */
export interface StatusBadge {
  label: string;
  status: BadgeStatus;
}

export interface LogRow {
  kind: EntryKind;
  id: string;
  description: string;
  /** "Acme · 2h 15m" on the log home, "Acme · 5 Mar 2025 · 2h" in the history. */
  detail: string;
  value: string;
  badge: StatusBadge | null;
}

export interface DayGroup {
  label: string;
  rows: LogRow[];
}

export interface LogSection {
  /** "Unbilled (3)", "In Flight (2)". */
  title: string;
  groups: DayGroup[];
}

export interface HeaderFigure {
  text: string;
  accent: boolean;
}

export interface LogHomeView {
  /** Empty when nothing is unbilled. */
  figures: HeaderFigure[];
  /** Null when nothing is unbilled. */
  unbilled: LogSection | null;
  /** Null unless the detailed entry status is on and some work is in flight. */
  inFlight: LogSection | null;
  /** "123 total": every entry, whatever its status. */
  totalLabel: string;
  /** Today's local date, "yyyy-MM-dd". */
  today: string;
}

export interface FilterOption {
  value: string;
  label: string;
}

export interface LogHistoryFilters {
  /** A client id, or "" for all clients. */
  client: string;
  /** "yyyy-MM-dd" or "". */
  from: string;
  /** "yyyy-MM-dd" or "". */
  to: string;
  /** "all", "unbilled", "billed", "draft", "printed", "sent" or "paid". */
  status: string;
  /** "all", "time" or "mileage". */
  type: string;
}

export const noHistoryFilters: LogHistoryFilters = {
  client: "",
  from: "",
  to: "",
  status: "all",
  type: "all",
};

export interface LogHistoryView {
  /** Every client, by name. */
  clients: { id: string; name: string }[];
  /** Depends on the detailed entry status setting. */
  statusOptions: FilterOption[];
  typeOptions: FilterOption[];
  activeFilterCount: number;
  /** "12 entries", "1 entry matching filters". */
  countLine: string;
  /** At most `limit` rows; each carries a badge. */
  rows: LogRow[];
  /** "Load more (35 remaining)", or null when every match is shown. */
  loadMore: string | null;
}

/** The tables both log views are computed from. */
export const logTables = [
  "clients",
  "settings",
  "invoices",
  "timeEntries",
  "mileageEntries",
] as const;

export function getLogHome(): Promise<LogHomeView> {
  return request<LogHomeView>("GET", "/api/log");
}

/** Empty filters are left out of the query; "all" is sent as it is. */
export function getLogHistory(
  filters: LogHistoryFilters,
  limit: number,
): Promise<LogHistoryView> {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(filters)) {
    if (value !== "") query.set(name, value);
  }
  query.set("limit", String(limit));
  return request<LogHistoryView>("GET", `/api/log/history?${query}`);
}
