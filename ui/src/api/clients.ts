import { request } from "./client";
import { withLease } from "./lease";

// The Clients tab: the list, the client form and the deletion. The form
// carries only what the user typed; the server validates, converts amounts
// to pence and writes the record.

export interface ClientListRow {
  id: string;
  name: string;
  /** "£65.00/hr" for a client with one rate, otherwise "2 rates". */
  rateLine: string;
  /** The first contact's e-mail, when it has one. */
  email: string | null;
}

export interface ClientListView {
  /** In stored-name order (UTF-16 code units: "Zebra" before "apple"). */
  clients: ClientListRow[];
}

export interface ContactRow {
  id: string;
  name: string;
  email: string;
  role: string;
}

/** A rate or a chargeable item; `amount` is pounds as typed ("65.00"). */
export interface AmountRow {
  id: string;
  description: string;
  amount: string;
}

export type CycleFrequency =
  "" | "weekly" | "fortnightly" | "monthly" | "quarterly";

/** The reminder event of a cycle in the user's Google calendar. */
export interface CalendarReminder {
  calendarId: string;
  calendarEventId: string;
  calendarName: string;
}

export interface InvoiceCycleForm {
  /** "" is "None". */
  frequency: CycleFrequency;
  /** Weekday 0 = Monday … 6 = Sunday, or day of month 1–28. */
  anchorDay: number;
  /** 1 = January … 12 = December; used by quarterly cycles. */
  anchorMonth: number;
  calendar: CalendarReminder | null;
}

export interface AddressForm {
  line1: string;
  line2: string;
  town: string;
  county: string;
  postcode: string;
  country: string;
}

/** The client form's state as typed: absent texts are "". */
export interface ClientForm {
  name: string;
  defaultDescription: string;
  phone: string;
  contacts: ContactRow[];
  rates: AmountRow[];
  items: AmountRow[];
  cycle: InvoiceCycleForm;
  address: AddressForm;
  notes: string;
}

/** The rules the form applies while the user types, as the server states them. */
export interface ClientFormRules {
  /** Followed by the client's name, the line item of a client without a default: "Care of ". */
  careOfPrefix: string;
  /** The last day of month an invoice cycle may fall on. */
  lastDayOfMonth: number;
}

/** The form as the server sends it. */
export interface ClientFormView extends ClientForm {
  /** "" for a new client. */
  id: string;
  rules: ClientFormRules;
}

export interface ClientDeletion {
  name: string;
  /** "3 time entries", "1 invoice"; empty when the client has no work. */
  counts: string[];
  /** The text the user types to confirm, exactly: "DELETE". */
  confirmation: string;
}

/** The tables the clients screens are computed from. */
export const clientTables = ["clients"] as const;

function clientPath(id: string): string {
  return `/api/clients/${encodeURIComponent(id)}`;
}

export function getClients(): Promise<ClientListView> {
  return request<ClientListView>("GET", "/api/clients");
}

/** The empty form: one "Standard" rate, country "United Kingdom". */
export function getNewClientForm(): Promise<ClientFormView> {
  return request<ClientFormView>("GET", "/api/clients/new");
}

/** Fails with the code "not_found" when there is no such client. */
export function getClientForm(id: string): Promise<ClientFormView> {
  return request<ClientFormView>("GET", clientPath(id));
}

/** Fails with the first failing check's message, having written nothing. */
export function createClient(
  form: ClientForm,
  ticket: string | undefined,
): Promise<{ id: string }> {
  return request<{ id: string }>(
    "POST",
    "/api/clients",
    form,
    withLease(ticket),
  );
}

/** Fails with the first failing check's message, having written nothing. */
export function updateClient(
  id: string,
  form: ClientForm,
  ticket: string | undefined,
): Promise<{ id: string }> {
  return request<{ id: string }>(
    "PUT",
    clientPath(id),
    form,
    withLease(ticket),
  );
}

/** What deleting the client would also delete. */
export function getClientDeletion(id: string): Promise<ClientDeletion> {
  return request<ClientDeletion>("GET", `${clientPath(id)}/deletion`);
}

/** Deletes the client with its time entries, mileage entries and invoices. */
export async function deleteClient(
  id: string,
  confirmation: string,
  ticket: string | undefined,
): Promise<void> {
  await request<unknown>(
    "DELETE",
    clientPath(id),
    { confirmation },
    withLease(ticket),
  );
}

/** Up to four "d MMM yyyy" dates; none without a frequency. */
export async function getUpcomingInvoiceDates(
  cycle: Pick<InvoiceCycleForm, "frequency" | "anchorDay" | "anchorMonth">,
): Promise<string[]> {
  const query = new URLSearchParams({
    frequency: cycle.frequency,
    anchorDay: String(cycle.anchorDay),
    anchorMonth: String(cycle.anchorMonth),
  });
  const answer = await request<{ dates: string[] }>(
    "GET",
    `/api/invoice-cycles/upcoming?${query}`,
  );
  return answer.dates;
}
