import type { ComponentType } from "react";
import { DashboardScreen } from "../screens/dashboard/DashboardScreen";
import {
  ClientForm,
  ClientList,
  EditExpenseScreen,
  ExpenseHistoryScreen,
  ExpensesScreen,
  NewExpenseScreen,
  InvoiceHistoryScreen,
  InvoiceScreen,
  InvoicesScreen,
  NewInvoiceScreen,
  PrintableInvoiceScreen,
  EntryForm,
  LogHistoryScreen,
  LogScreen,
  PrintableReportScreen,
  ReportsScreen,
  AboutScreen,
  AuditLogScreen,
  BackupScreen,
  CompanyProfileScreen,
  ConnectionsScreen,
  ImportScreen,
  OAuthCallbackScreen,
  SettingsScreen,
} from "./lazyScreens";

/** "frame": inside the header and tab bar; "fullWindow": the screen alone. */
export type RouteLayout = "frame" | "fullWindow";

export interface RouteDefinition {
  path: string;
  screen: ComponentType;
  layout: RouteLayout;
}

export const dashboardPath = "/dashboard";

export const routes: readonly RouteDefinition[] = [
  { path: "dashboard", screen: DashboardScreen, layout: "frame" },
  { path: "log", screen: LogScreen, layout: "frame" },
  { path: "log/history", screen: LogHistoryScreen, layout: "frame" },
  { path: "log/new", screen: EntryForm, layout: "frame" },
  { path: "log/:type/:id/edit", screen: EntryForm, layout: "frame" },
  { path: "clients", screen: ClientList, layout: "frame" },
  { path: "clients/new", screen: ClientForm, layout: "frame" },
  { path: "clients/:id/edit", screen: ClientForm, layout: "frame" },
  { path: "invoices", screen: InvoicesScreen, layout: "frame" },
  { path: "invoices/history", screen: InvoiceHistoryScreen, layout: "frame" },
  { path: "invoices/new", screen: NewInvoiceScreen, layout: "frame" },
  { path: "invoices/:id", screen: InvoiceScreen, layout: "frame" },
  { path: "settings", screen: SettingsScreen, layout: "frame" },
  { path: "settings/company", screen: CompanyProfileScreen, layout: "frame" },
  { path: "settings/connections", screen: ConnectionsScreen, layout: "frame" },
  { path: "settings/about", screen: AboutScreen, layout: "frame" },
  { path: "settings/import", screen: ImportScreen, layout: "frame" },
  { path: "settings/audit", screen: AuditLogScreen, layout: "frame" },
  { path: "settings/backups", screen: BackupScreen, layout: "frame" },
  { path: "reports", screen: ReportsScreen, layout: "frame" },
  { path: "expenses", screen: ExpensesScreen, layout: "frame" },
  { path: "expenses/new", screen: NewExpenseScreen, layout: "frame" },
  { path: "expenses/:id/edit", screen: EditExpenseScreen, layout: "frame" },
  { path: "expenses/history", screen: ExpenseHistoryScreen, layout: "frame" },
  {
    path: "invoices/:id/print",
    screen: PrintableInvoiceScreen,
    layout: "fullWindow",
  },
  {
    path: "reports/print",
    screen: PrintableReportScreen,
    layout: "fullWindow",
  },
  { path: "oauth/callback", screen: OAuthCallbackScreen, layout: "fullWindow" },
];
