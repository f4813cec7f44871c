import { request } from "./client";

// The home screen. The server computes every figure, list, text and the
// charts' geometry; the screen draws them and keeps only its switches and the
// clients picked in the per-client legend.

export interface Amount {
  pence: number;
  /** In money format, "£1,234.56". */
  amount: string;
}

export type DueTone = "overdue" | "today" | "coming";

export interface DueForInvoicingRow {
  clientId: string;
  clientName: string;
  /** Positive overdue, 0 due today, negative due in that many days. */
  daysOverdue: number;
  /** "yyyy-MM-dd": the cycle date concerned. */
  nextDue: string;
  unbilledPence: number;
  unbilled: string;
  /** "2 days overdue", "Due today", "Due in 1 day". */
  state: string;
  tone: DueTone;
}

export interface PipelineSlice extends Amount {
  key: string;
  label: string;
  colour: string;
  /** "33%". */
  percent: string;
}

export interface DonutSegment {
  key: string;
  colour: string;
  length: number;
  gap: number;
  offset: number;
}

export interface DonutGeometry {
  size: number;
  centre: number;
  radius: number;
  strokeWidth: number;
  circumference: number;
  /** Degrees about the centre: the first slice starts at twelve o'clock. */
  rotation: number;
  segments: DonutSegment[];
  centreLabel: string;
  centreValue: string;
}

export interface ChartGridLine {
  x1: number;
  x2: number;
  /** One decimal, as written. */
  y: string;
  dashed: boolean;
}

export interface ChartSeries {
  label: string;
  colour: string;
  strokeWidth: number;
  dashed: boolean;
  opacity: number;
  /** Empty for a whole-year series. */
  clientId: string;
  /** The polyline's points: "8.0,138.0 35.6,93.2 …". */
  points: string;
}

export interface ChartLabel {
  text: string;
  x: string;
  y: number;
}

export interface ClientLegendEntry {
  clientId: string;
  name: string;
  colour: string;
  hasCurrent: boolean;
  hasPrevious: boolean;
  selected: boolean;
  opacity: number;
}

export interface LineChartGeometry {
  width: number;
  height: number;
  grid: ChartGridLine[];
  series: ChartSeries[];
  labels: ChartLabel[];
  /** Without the per-client legend: every series. */
  legend: { label: string; colour: string; dashed: boolean }[] | null;
  clientLegend: ClientLegendEntry[] | null;
}

export interface YearTotal extends Amount {
  /** "FY 2025/26". */
  caption: string;
}

export interface Comparison {
  cumulative: boolean;
  perClient: boolean;
  /** "Cumulative invoice value by client, month by month". */
  subtitle: string;
  chart: LineChartGeometry;
  current: YearTotal;
  previous: YearTotal;
  /** Null when last year's total is not above zero. */
  change: { text: string; rising: boolean } | null;
}

export interface AgeingBucket extends Amount {
  key: "notYetDue" | "days1to30" | "days31to60" | "days60plus";
  label: string;
  /** Percentage of the bar's width. */
  share: number;
}

export interface TopClient extends Amount {
  clientId: string;
  name: string;
  /** Percentage of the largest client's amount. */
  share: number;
}

export interface DashboardView {
  /** "Financial Year 2025/26". */
  heading: string;
  yearLabel: string;
  cards: { paid: Amount; outstanding: Amount; unbilled: Amount };
  dueForInvoicing: DueForInvoicingRow[];
  pipeline: { slices: PipelineSlice[]; total: string; donut: DonutGeometry };
  comparison: Comparison;
  /** Null when no invoice is sent. */
  ageing: { buckets: AgeingBucket[]; total: string } | null;
  topClients: TopClient[];
  /** No invoices and no time entries at all. */
  empty: boolean;
}

export interface DashboardOptions {
  cumulative: boolean;
  perClient: boolean;
  /** Client ids picked in the per-client legend. */
  selected: readonly string[];
}

/** The tables every figure is computed from. */
export const dashboardTables = [
  "companyProfile",
  "settings",
  "clients",
  "invoices",
  "timeEntries",
  "mileageEntries",
] as const;

export function dashboardQuery(options: DashboardOptions): string {
  const query = new URLSearchParams({
    cumulative: options.cumulative ? "1" : "0",
    perClient: options.perClient ? "1" : "0",
  });
  if (options.selected.length > 0)
    query.set("selected", options.selected.join(","));
  return query.toString();
}

/** The path of the dashboard's request for these options, with its query. */
export function dashboardPath(options: DashboardOptions): string {
  return `/api/dashboard?${dashboardQuery(options)}`;
}

export function getDashboard(
  options: DashboardOptions,
): Promise<DashboardView> {
  return request<DashboardView>("GET", dashboardPath(options));
}
