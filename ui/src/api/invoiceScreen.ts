import { request } from "./client";
import type { StatusBadge } from "./log";

// The invoice screen and the printable invoice. The server computes every
// text, date, amount and badge, and which moves the invoice's status allows;
// the screens only render them and send the moves.

function invoicePath(id: string): string {
  return `/api/invoices/${encodeURIComponent(id)}`;
}

/** The tables whose changes can alter either view. */
export const invoiceScreenTables = [
  "invoices",
  "clients",
  "timeEntries",
  "mileageEntries",
  "connections",
  "companyProfile",
  "closedYears",
] as const;

export type InvoiceAction = "markSent" | "markPaid" | "delete" | "void";

export interface LabelledText {
  label: string;
  value: string;
}

export interface EmailGroup {
  /** "To:", "Cc:" or "Bcc:". */
  label: string;
  /** The addresses joined with ", ". */
  addresses: string;
}

export interface EmailHistoryItem {
  /** "6 March 2025 at 09:05", or "Sent" without a time. */
  time: string;
  groups: EmailGroup[];
}

export interface InvoiceItemRow {
  /** The line's own date as "d MMM yyyy", or "". */
  date: string;
  description: string;
  /** "2h 15m × £65.00/hr", "42 mi × 45p/mi" or "Flat fee". */
  detail: string;
  amount: string;
}

/** A client contact with an e-mail, as the send sheet offers it. */
export interface EmailContact {
  name: string;
  email: string;
  role: string;
}

export interface InvoiceScreenView {
  id: string;
  number: string;
  status: string;
  /** The "overdue" form when overdue. */
  badge: StatusBadge;
  help: string;
  billTo: { name: string; lines: string[] };
  /** "Issued", "Due", "Sent", "Paid", each only when set. */
  dates: LabelledText[];
  emailHistory: EmailHistoryItem[];
  items: InvoiceItemRow[];
  total: string;
  notes: string | null;
  /** The overdue strip's text, or null when not overdue. */
  overdue: string | null;
  /** The action bar's moves, in its order. */
  actions: InvoiceAction[];
  /** "Paid 9 Mar 2025 ✓" for a paid invoice. */
  paidNote: string | null;
  /** "This invoice has been voided" for a void one. */
  voidNote: string | null;
  canEmail: boolean;
  googleConnected: boolean;
  /** The client's contacts that have an e-mail, in contact order. */
  emailContacts: EmailContact[];
  voidConfirmation: string;
  /** The alert shown instead of the confirmation when the issue day's year is closed. */
  voidRefusal: string | null;
  deleteConfirmation: string;
  /** Today as "yyyy-MM-dd", the first value of the Date Sent and Date Paid sheets. */
  today: string;
}

export interface InvoiceDocumentRow {
  /** "d MMM", or "—" when the line has no date at all. */
  date: string;
  description: string;
  quantity: string;
  rate: string;
  amount: string;
}

export interface InvoiceDocumentView {
  id: string;
  number: string;
  status: string;
  /** The company logo as a data URL. */
  logo: string | null;
  /** "Issued: 4 March 2025" */
  issued: string;
  /** "Due: 3 April 2025" */
  due: string | null;
  billTo: { name: string; lines: string[] };
  items: InvoiceDocumentRow[];
  total: string;
  paymentTerms: string | null;
  /** Null when the company has neither banking nor a name. */
  payment: {
    banking: {
      bankName: string;
      sortCode: string;
      accountNumber: string;
    } | null;
    name: string | null;
    lines: string[];
    email: string | null;
  } | null;
  notes: string | null;
  signoff: string | null;
}

export function getInvoiceScreen(id: string): Promise<InvoiceScreenView> {
  return request("GET", `${invoicePath(id)}/screen`);
}

export function getInvoiceDocument(id: string): Promise<InvoiceDocumentView> {
  return request("GET", `${invoicePath(id)}/document`);
}

/** A draft becomes printed; any other status stays. */
export function markInvoicePrinted(id: string): Promise<void> {
  return request("POST", `${invoicePath(id)}/print`);
}

/** `date` is "yyyy-MM-dd"; a refused check fails with code "invalid". */
export function markInvoiceSent(id: string, date: string): Promise<void> {
  return request("POST", `${invoicePath(id)}/sent`, { date });
}

/** `date` is "yyyy-MM-dd"; a refused check fails with code "invalid". */
export function markInvoicePaid(id: string, date: string): Promise<void> {
  return request("POST", `${invoicePath(id)}/paid`, { date });
}

export function voidInvoice(id: string): Promise<void> {
  return request("POST", `${invoicePath(id)}/void`);
}

/**
 * Sends the invoice through the connected Gmail and records the send, under
 * the edit lease; fails with the message the screen shows.
 */
export function sendInvoiceEmail(
  id: string,
  email: { to: string[]; cc: string[]; bcc: string[]; message: string },
): Promise<void> {
  return request("POST", `${invoicePath(id)}/email`, email);
}

export function deleteInvoice(id: string): Promise<void> {
  return request("DELETE", invoicePath(id));
}
