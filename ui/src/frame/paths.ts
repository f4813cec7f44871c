import type { EntryKind } from "../api/log";

// The addresses of the interface's own screens, built from typed values.
// Each builder fits one pattern of the route table in routes.ts; screens link
// and navigate through these, never through paths written by hand.

function segment(value: string): string {
  return encodeURIComponent(value);
}

export const paths = {
  dashboard: () => "/dashboard",
  log: () => "/log",
  logHistory: () => "/log/history",
  /** A new entry's form; `date` ("yyyy-MM-dd") defaults to today on the server. */
  newEntry: (kind: EntryKind, date?: string) => {
    const query = new URLSearchParams({ type: kind });
    if (date !== undefined) query.set("date", date);
    return `/log/new?${query}`;
  },
  editEntry: (kind: EntryKind, id: string) =>
    `/log/${kind}/${segment(id)}/edit`,
  clients: () => "/clients",
  newClient: () => "/clients/new",
  editClient: (id: string) => `/clients/${segment(id)}/edit`,
  invoices: () => "/invoices",
  invoiceHistory: () => "/invoices/history",
  /** The new-invoice form; `clientId` preselects a client. */
  newInvoice: (clientId?: string) =>
    clientId === undefined
      ? "/invoices/new"
      : `/invoices/new?${new URLSearchParams({ clientId })}`,
  invoice: (id: string) => `/invoices/${segment(id)}`,
  printableInvoice: (id: string) => `/invoices/${segment(id)}/print`,
  /** `section` "invoices" opens Invoice Detail; `unpaid` false shows paid invoices only. */
  reports: (section?: "invoices", unpaid?: boolean) => {
    const query = new URLSearchParams();
    if (section !== undefined) query.set("section", section);
    if (unpaid !== undefined) query.set("unpaid", unpaid ? "1" : "0");
    const search = query.toString();
    return search === "" ? "/reports" : `/reports?${search}`;
  },
  /** A printable report of the financial year starting `fy`-`fm`-`fd`. */
  printableReport: (
    type: "invoices" | "entries",
    year: { fy: number; fm: number; fd: number },
    paidOnly = false,
  ) => {
    const query = new URLSearchParams({
      type,
      fy: String(year.fy),
      fm: String(year.fm),
      fd: String(year.fd),
    });
    if (paidOnly) query.set("paidOnly", "1");
    return `/reports/print?${query}`;
  },
  expenses: () => "/expenses",
  newExpense: () => "/expenses/new",
  editExpense: (id: string) => `/expenses/${segment(id)}/edit`,
  expenseHistory: () => "/expenses/history",
  /** `section` "data" scrolls to the Data section. */
  settings: (section?: "data") =>
    section === undefined ? "/settings" : `/settings?section=${section}`,
  companyProfile: () => "/settings/company",
  about: () => "/settings/about",
  connections: () => "/settings/connections",
  importData: () => "/settings/import",
  auditLog: () => "/settings/audit",
  backups: () => "/settings/backups",
} as const;
