import type { ComponentType } from "react";
import { ClientForm } from "../screens/clients/ClientForm";
import { ClientList } from "../screens/clients/ClientList";
import { DashboardScreen } from "../screens/dashboard/DashboardScreen";
import { EditExpenseScreen } from "../screens/expenses/EditExpenseScreen";
import { ExpenseHistoryScreen } from "../screens/expenses/ExpenseHistoryScreen";
import { ExpensesScreen } from "../screens/expenses/ExpensesScreen";
import { NewExpenseScreen } from "../screens/expenses/NewExpenseScreen";
import { InvoiceHistoryScreen } from "../screens/invoices/InvoiceHistoryScreen";
import { InvoiceScreen } from "../screens/invoices/InvoiceScreen";
import { InvoicesScreen } from "../screens/invoices/InvoicesScreen";
import { NewInvoiceScreen } from "../screens/invoices/NewInvoiceScreen";
import { PrintableInvoiceScreen } from "../screens/invoices/PrintableInvoiceScreen";
import { EntryForm } from "../screens/log/EntryForm";
import { LogHistoryScreen } from "../screens/log/LogHistoryScreen";
import { LogScreen } from "../screens/log/LogScreen";
import { PrintableReportScreen } from "../screens/reports/PrintableReportScreen";
import { ReportsScreen } from "../screens/reports/ReportsScreen";
import { AboutScreen } from "../screens/settings/AboutScreen";
import { AuditLogScreen } from "../screens/settings/AuditLogScreen";
import { CompanyProfileScreen } from "../screens/settings/CompanyProfileScreen";
import { ConnectionsScreen } from "../screens/settings/ConnectionsScreen";
import { ImportScreen } from "../screens/settings/ImportScreen";
import { OAuthCallbackScreen } from "../screens/settings/OAuthCallbackScreen";
import { SettingsScreen } from "../screens/settings/SettingsScreen";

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
