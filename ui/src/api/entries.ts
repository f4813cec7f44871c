import { request } from "./client";
import { withLease } from "./lease";
import type { EntryKind } from "./log";

// The time and mileage entry form. The server sends the form's starting texts
// with everything the screen shows beside them (titles, clients, rates,
// items, the billed notice); it checks what was typed and writes the record.

/** The form's state as typed: absent texts are "". */
export interface EntryFields {
  /** "yyyy-MM-dd", or whatever the date picker holds. */
  date: string;
  clientId: string;
  rateId: string;
  description: string;
  hours: string;
  minutes: string;
  miles: string;
  /** Ids of the ticked chargeable items; only the chosen client's count. */
  ticked: string[];
  notes: string;
}

export interface EntryRateOption {
  id: string;
  /** "Standard — £65.00/hr" */
  label: string;
}

export interface EntryChargeOption {
  id: string;
  description: string;
  /** "£2.50" */
  amount: string;
}

export interface EntryClientOption {
  id: string;
  name: string;
  /** What a new time entry's description becomes when the client is chosen. */
  newEntryDescription: string;
  /** The client's rates in their order; the first is its default. */
  rates: EntryRateOption[];
  items: EntryChargeOption[];
}

export interface BilledNotice {
  notice: string;
  invoiceId: string;
}

export interface EntryFormView {
  kind: EntryKind;
  /** "" for a new entry. */
  id: string;
  /** "Log Time", "Log Mileage", "Edit Time Entry", "Edit Mileage Entry". */
  title: string;
  /** "Log Time", "Log Mileage" or "Save Changes". */
  saveLabel: string;
  form: EntryFields;
  /** "Mileage at 45p per mile", from the current mileage rate. */
  mileageDescription: string;
  /** Null unless the entry is on an invoice: then it cannot be changed. */
  billed: BilledNotice | null;
  /** Every client, by name. */
  clients: EntryClientOption[];
}

/** The tables the form's view is computed from. */
export const entryTables = [
  "clients",
  "settings",
  "invoices",
  "timeEntries",
  "mileageEntries",
  "connections",
] as const;

function entriesPath(kind: EntryKind): string {
  return `/api/entries/${kind}`;
}

function entryPath(kind: EntryKind, id: string): string {
  return `${entriesPath(kind)}/${encodeURIComponent(id)}`;
}

/** A new entry's form; `date` is "yyyy-MM-dd", today when left out. */
export function getNewEntryForm(
  kind: EntryKind,
  date: string | undefined,
): Promise<EntryFormView> {
  const query = new URLSearchParams({ type: kind });
  if (date !== undefined) query.set("date", date);
  return request<EntryFormView>("GET", `/api/entries/new?${query}`);
}

/** Fails with the code "not_found" when there is no such entry. */
export function getEntryForm(
  kind: EntryKind,
  id: string,
): Promise<EntryFormView> {
  return request<EntryFormView>("GET", entryPath(kind, id));
}

/** Fails with the first failing check's message, having written nothing. */
export function createEntry(
  kind: EntryKind,
  fields: EntryFields,
  ticket: string | undefined,
): Promise<{ id: string }> {
  return request<{ id: string }>(
    "POST",
    entriesPath(kind),
    fields,
    withLease(ticket),
  );
}

/** Fails with the first failing check's message, having written nothing. */
export function updateEntry(
  kind: EntryKind,
  id: string,
  fields: EntryFields,
  ticket: string | undefined,
): Promise<{ id: string }> {
  return request<{ id: string }>(
    "PUT",
    entryPath(kind, id),
    fields,
    withLease(ticket),
  );
}

/** Fails with the closed-year message when `date` lies in a closed year. */
export async function checkEntryDeletion(
  kind: EntryKind,
  id: string,
  date: string,
): Promise<void> {
  await request<unknown>("POST", `${entryPath(kind, id)}/delete-check`, {
    date,
  });
}

export async function deleteEntry(
  kind: EntryKind,
  id: string,
  date: string,
  ticket: string | undefined,
): Promise<void> {
  await request<unknown>(
    "DELETE",
    entryPath(kind, id),
    { date },
    withLease(ticket),
  );
}
