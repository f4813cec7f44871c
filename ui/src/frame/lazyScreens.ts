import { lazyScreen } from "./lazyScreen";

// Every screen but the first (the dashboard, which comes with the page) is
// fetched when it is first needed.
export const ClientForm = lazyScreen(
  () => import("../screens/clients/ClientForm"),
  (m) => m.ClientForm,
);
export const ClientList = lazyScreen(
  () => import("../screens/clients/ClientList"),
  (m) => m.ClientList,
);
export const EditExpenseScreen = lazyScreen(
  () => import("../screens/expenses/EditExpenseScreen"),
  (m) => m.EditExpenseScreen,
);
export const ExpenseHistoryScreen = lazyScreen(
  () => import("../screens/expenses/ExpenseHistoryScreen"),
  (m) => m.ExpenseHistoryScreen,
);
export const ExpensesScreen = lazyScreen(
  () => import("../screens/expenses/ExpensesScreen"),
  (m) => m.ExpensesScreen,
);
export const NewExpenseScreen = lazyScreen(
  () => import("../screens/expenses/NewExpenseScreen"),
  (m) => m.NewExpenseScreen,
);
export const InvoiceHistoryScreen = lazyScreen(
  () => import("../screens/invoices/InvoiceHistoryScreen"),
  (m) => m.InvoiceHistoryScreen,
);
export const InvoiceScreen = lazyScreen(
  () => import("../screens/invoices/InvoiceScreen"),
  (m) => m.InvoiceScreen,
);
export const InvoicesScreen = lazyScreen(
  () => import("../screens/invoices/InvoicesScreen"),
  (m) => m.InvoicesScreen,
);
export const NewInvoiceScreen = lazyScreen(
  () => import("../screens/invoices/NewInvoiceScreen"),
  (m) => m.NewInvoiceScreen,
);
export const PrintableInvoiceScreen = lazyScreen(
  () => import("../screens/invoices/PrintableInvoiceScreen"),
  (m) => m.PrintableInvoiceScreen,
);
export const EntryForm = lazyScreen(
  () => import("../screens/log/EntryForm"),
  (m) => m.EntryForm,
);
export const LogHistoryScreen = lazyScreen(
  () => import("../screens/log/LogHistoryScreen"),
  (m) => m.LogHistoryScreen,
);
export const LogScreen = lazyScreen(
  () => import("../screens/log/LogScreen"),
  (m) => m.LogScreen,
);
export const PrintableReportScreen = lazyScreen(
  () => import("../screens/reports/PrintableReportScreen"),
  (m) => m.PrintableReportScreen,
);
export const ReportsScreen = lazyScreen(
  () => import("../screens/reports/ReportsScreen"),
  (m) => m.ReportsScreen,
);
export const AboutScreen = lazyScreen(
  () => import("../screens/settings/AboutScreen"),
  (m) => m.AboutScreen,
);
export const AuditLogScreen = lazyScreen(
  () => import("../screens/settings/AuditLogScreen"),
  (m) => m.AuditLogScreen,
);
export const BackupScreen = lazyScreen(
  () => import("../screens/settings/BackupScreen"),
  (m) => m.BackupScreen,
);
export const CompanyProfileScreen = lazyScreen(
  () => import("../screens/settings/CompanyProfileScreen"),
  (m) => m.CompanyProfileScreen,
);
export const ConnectionsScreen = lazyScreen(
  () => import("../screens/settings/ConnectionsScreen"),
  (m) => m.ConnectionsScreen,
);
export const ImportScreen = lazyScreen(
  () => import("../screens/settings/ImportScreen"),
  (m) => m.ImportScreen,
);
export const OAuthCallbackScreen = lazyScreen(
  () => import("../screens/settings/OAuthCallbackScreen"),
  (m) => m.OAuthCallbackScreen,
);
export const SettingsScreen = lazyScreen(
  () => import("../screens/settings/SettingsScreen"),
  (m) => m.SettingsScreen,
);
