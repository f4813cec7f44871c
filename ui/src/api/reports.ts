import { request } from "./client";
import type { StatusBadge } from "./log";

// The reports screen, the printable reports and year closing. The server
// computes every figure, caption and bar width; the screens only render.

export interface ReportYear {
  label: string;
  /** "Financial Year 2025/26 (6 Apr 2025 – 5 Apr 2026)" */
  caption: string;
}

/** Shares of the year's total, in percent, for the bars. */
export interface StatusBar {
  paid: number;
  sent: number;
  raised: number;
}

export interface BilledBar {
  billed: number;
  unbilled: number;
}

export interface MonthAmount<Bar> {
  /** "Apr 2025" */
  label: string;
  amount: string;
  bar: Bar;
}

export interface IncomeClient {
  name: string;
  amount: string;
  /** The non-zero parts: "£12.00 raised", "£5.00 sent", "£3.00 raised & paid". */
  parts: { text: string; tone: "raised" | "sent" | "paid" }[];
  bar: StatusBar;
}

export interface IncomeSummary {
  raised: string;
  sent: string;
  paid: string;
  total: string;
  months: MonthAmount<StatusBar>[];
  clients: IncomeClient[];
}

export interface BillingClient {
  name: string;
  amount: string;
  /** "Hours: 2h 15m", "Miles: 1,200 @ 45p", "Additional charges", each with its value. */
  lines: { label: string; value: string }[];
  bar: BilledBar;
}

export interface BillingSummary {
  billed: string;
  unbilled: string;
  total: string;
  months: MonthAmount<BilledBar>[];
  clients: BillingClient[];
}

export interface InvoiceDetailRow {
  number: string;
  client: string;
  date: string;
  /** A date or "—". */
  due: string;
  /** "Paid", "Void", … */
  status: string;
  /** A date or "—". */
  paid: string;
  /** Money, or "—" for a void invoice. */
  total: string;
}

export interface InvoiceDetail {
  rows: InvoiceDetailRow[];
  total: string;
  /** "3 invoices" */
  countLine: string;
}

export interface BillingDetailRow {
  date: string;
  /** "Time", "Miles" (on screen) or "Mileage" (in print), "Charge". */
  type: string;
  client: string;
  description: string;
  /** "2h 15m", "12 mi" or "" for a charge. */
  quantity: string;
  /** "£45.00/hr", "45p/mi" or "". */
  rate: string;
  value: string;
  badge: StatusBadge;
  /** The invoice number, "Yes" for a missing invoice, or "—". */
  invoice: string;
  charge: boolean;
}

export interface BillingDetail {
  rows: BillingDetailRow[];
  total: string;
  /** "12 entries" */
  countLine: string;
}

export interface TaxSummary {
  /** "Tax year 2025/26 (6 Apr 2025 – 5 Apr 2026)", or "Financial year …" for a year not starting 6 April. */
  caption: string;
  lines: { label: string; value: string; tone: "" | "paid" | "unpaid" }[];
}

export interface Sa103Figures {
  /** Set when the year is closed: "Year closed on 7 Apr 2026"; the figures are the snapshot's. */
  closed: { notice: string } | null;
  /** The section's first line: the form the figures are for (the full SA103F from £90,000 turnover). */
  intro: string;
  /** Box 9's explanation, naming a tax year or a financial year. */
  turnoverExplain: string;
  /** For a year that does not run 6 April to 5 April: the figures must be apportioned to tax years. */
  yearNote: string | null;
  /** How much of the year's expenses counts in no box ("Other (not in any box)"), or null. */
  unfiledNote: string | null;
  /** The captions of the two amount columns: the exact figure and the form's whole pounds. */
  columns: { amount: string; wholePounds: string };
  turnover: string;
  /** Rounded down to whole pounds: "£1,234". */
  turnoverWholePounds: string;
  boxes: {
    box: string;
    label: string;
    amount: string;
    /** Rounded up to whole pounds. */
    wholePounds: string;
    active: boolean;
  }[];
  totalExpenses: string;
  /** The sum of the rounded boxes. */
  totalExpensesWholePounds: string;
  /**
   * Box 21 "Net profit", or box 22 "Net loss" with `loss` set and the amount's
   * size; `wholePounds` from the rounded figures (naming its box when rounding
   * moved it to the other one).
   */
  net: {
    box: string;
    label: string;
    amount: string;
    loss: boolean;
    wholePounds: string;
  };
  /** How the whole-pound column is rounded. */
  wholePoundsNote: string;
  /**
   * HMRC's simplified mileage allowance for the year's business miles, beside
   * their billing value (null without miles). `box` is "12" on the allowance.
   */
  mileage: {
    lines: { label: string; value: string; box: string }[];
    rate: string;
    note: string;
  } | null;
  closing: {
    /** "Close year 2024/25" */
    closeLabel: string;
    canClose: boolean;
    /** "This year ends 5 Apr 2026 — it can be closed after that date.", or null once ended. */
    endsLine: string | null;
    /** "Reopen year 2024/25" */
    reopenLabel: string;
  };
}

/** The start carried by the printable-report links. */
export interface ReportLinkYear {
  fy: number;
  fm: number;
  fd: number;
}

export interface ReportsView {
  /** Newest first. */
  years: ReportYear[];
  year: ReportYear & {
    link: ReportLinkYear;
    /** The CSV files' names: "invoices-2025-26.csv", "billing-detail-2025-26.csv". */
    files: { invoices: string; entries: string };
  };
  income: IncomeSummary;
  billing: BillingSummary;
  /** null unless asked for (`invoiceDetail`). */
  invoiceDetail: InvoiceDetail | null;
  /** Only when asked for (the section is open). */
  billingDetail: BillingDetail | null;
  tax: TaxSummary;
  sa103: Sa103Figures;
  /** Whether the year has Making Tax Digital quarterly updates (2026/27 on). */
  quarterlyUpdates: boolean;
}

export const reportTables = [
  "clients",
  "settings",
  "invoices",
  "timeEntries",
  "mileageEntries",
  "expenses",
  "closedYears",
  "companyProfile",
] as const;

export interface ReportsQuery {
  /** A year label, or "" for the newest. */
  year: string;
  includeUnpaid: boolean;
  billingDetail: boolean;
  invoiceDetail: boolean;
}

function reportsQuery(query: ReportsQuery): URLSearchParams {
  const search = new URLSearchParams();
  if (query.year !== "") search.set("year", query.year);
  search.set("unpaid", query.includeUnpaid ? "1" : "0");
  if (query.billingDetail) search.set("entries", "1");
  if (!query.invoiceDetail) search.set("invoices", "0");
  return search;
}

export function getReports(query: ReportsQuery): Promise<ReportsView> {
  return request<ReportsView>("GET", `/api/reports?${reportsQuery(query)}`);
}

/** The address of a report CSV file: the rows the screen shows for the year. */
export function reportCsvPath(
  type: ReportType,
  year: string,
  includeUnpaid: boolean,
): string {
  const search = new URLSearchParams({ year });
  if (type === "invoices") {
    search.set("unpaid", includeUnpaid ? "1" : "0");
    return `/api/reports/invoices.csv?${search}`;
  }
  return `/api/reports/billing-detail.csv?${search}`;
}

export function closeYear(year: string): Promise<void> {
  return request<void>("POST", "/api/reports/close", { year });
}

export function reopenYear(year: string, confirmation: string): Promise<void> {
  return request<void>("POST", "/api/reports/reopen", { year, confirmation });
}

export type ReportType = "invoices" | "entries";

export interface PrintableReportLink extends ReportLinkYear {
  type: string;
  paidOnly: boolean;
}

export interface PrintableReportView {
  type: ReportType;
  /** "Invoice Detail — 2025/26" */
  toolbarTitle: string;
  /** The company profile's name, or "". */
  company: string;
  /** "Invoice Detail", "Invoice Detail (Paid Only)" or "Billing Detail". */
  heading: string;
  caption: string;
  table: InvoiceDetail | BillingDetail;
  /** "3 invoices — generated 15 Dec 2026" */
  footerLine: string;
}

export function getPrintableReport(
  link: PrintableReportLink,
): Promise<PrintableReportView> {
  const search = new URLSearchParams({
    type: link.type,
    fy: String(link.fy),
    fm: String(link.fm),
    fd: String(link.fd),
  });
  if (link.paidOnly) search.set("paidOnly", "1");
  return request<PrintableReportView>("GET", `/api/reports/print?${search}`);
}

/** One quarter of a year's Making Tax Digital updates. */
export interface QuarterUpdate {
  number: number;
  /** "Q1" */
  title: string;
  /** "6 Apr – 5 Jul 2026" */
  dates: string;
  /** "Covers 6 Apr – 5 Oct 2026": each update counts from the year's first day. */
  covers: string;
  /** "Due 7 Aug 2026" */
  deadline: string;
  state: "ended" | "current" | "upcoming";
  /** "Ended", "In progress: figures so far", "Starts 6 Oct 2026" */
  stateText: string;
  /** One per line of the section, null before the quarter starts. */
  amounts: string[] | null;
  /** For an ended quarter whose figures differ from those shown before. */
  changed: { text: string; lines: string[]; seenLabel: string } | null;
  /** The update files' names, null before the quarter starts. */
  files: { csv: string; json: string } | null;
}

export interface QuarterlyView {
  /** The tax year's label. */
  year: string;
  /** "Tax year 2026/27, standard periods (6 Apr 2026 – 5 Apr 2027)" */
  caption: string;
  intro: string;
  notes: string[];
  headings: { figure: string; export: string; changed: string };
  /** The figures' lines: a label, the API's field name ("" for the total) and the SA103 box. */
  lines: { label: string; field: string; box: string }[];
  quarters: QuarterUpdate[];
}

export function getQuarterly(year: string): Promise<QuarterlyView> {
  return request<QuarterlyView>(
    "GET",
    `/api/reports/quarterly?${new URLSearchParams({ year })}`,
  );
}

/** Takes the quarter's figures as they are now as the ones shown, which clears its mark. */
export function markQuarterShown(year: string, quarter: number): Promise<void> {
  return request<void>("POST", "/api/reports/quarterly/shown", {
    year,
    quarter,
  });
}

/** The address of one quarter's update file, in the shape of HMRC's API. */
export function quarterFilePath(
  year: string,
  quarter: number,
  type: "csv" | "json",
): string {
  const search = new URLSearchParams({ year, quarter: String(quarter) });
  return `/api/reports/quarterly/update.${type}?${search}`;
}
