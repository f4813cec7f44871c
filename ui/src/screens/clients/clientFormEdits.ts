import type {
  AmountRow,
  ClientForm,
  ClientFormRules,
  ContactRow,
  CycleFrequency,
  InvoiceCycleForm,
} from "../../api/clients";

// What the client form does to its typed state as the user works: the few
// screen rules that act while typing. Everything else is the server's.

export const frequencyOptions: readonly {
  value: CycleFrequency;
  label: string;
}[] = [
  { value: "", label: "None" },
  { value: "weekly", label: "Weekly" },
  { value: "fortnightly", label: "Fortnightly" },
  { value: "monthly", label: "Monthly" },
  { value: "quarterly", label: "Quarterly" },
];

/** Weekdays in the stored numbering, 0 = Monday. */
export const weekdayNames = [
  "Monday",
  "Tuesday",
  "Wednesday",
  "Thursday",
  "Friday",
  "Saturday",
  "Sunday",
] as const;

/** Months in the stored numbering, less one: index 0 is month 1. */
export const monthNames = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
] as const;

export function isWeekdayCycle(frequency: CycleFrequency): boolean {
  return frequency === "weekly" || frequency === "fortnightly";
}

export function isDayOfMonthCycle(frequency: CycleFrequency): boolean {
  return frequency === "monthly" || frequency === "quarterly";
}

/**
 * A new frequency resets the anchor day to the first choice of its kind:
 * Monday for weekly and fortnightly, the 1st for monthly and quarterly.
 * "None" keeps the day as it was.
 */
export function withFrequency(
  cycle: InvoiceCycleForm,
  frequency: CycleFrequency,
): InvoiceCycleForm {
  if (isWeekdayCycle(frequency)) return { ...cycle, frequency, anchorDay: 0 };
  if (isDayOfMonthCycle(frequency)) {
    return { ...cycle, frequency, anchorDay: 1 };
  }
  return { ...cycle, frequency };
}

/** A typed day of month as stored: a whole number from 1 to the rules' last day; 1 when there is no number. */
export function clampDayOfMonth(text: string, rules: ClientFormRules): number {
  const day = Number.parseInt(text, 10);
  if (Number.isNaN(day)) return 1;
  return Math.min(rules.lastDayOfMonth, Math.max(1, day));
}

/** The default line item filled in when the field is left blank. */
export function defaultLineItemFor(
  name: string,
  rules: ClientFormRules,
): string {
  return rules.careOfPrefix + name.trim();
}

export function defaultLineItemPlaceholder(
  name: string,
  rules: ClientFormRules,
): string {
  return rules.careOfPrefix + (name === "" ? "client name" : name);
}

/** The first contact bills by default; later ones start without a role. */
export function newContact(existing: readonly ContactRow[]): ContactRow {
  return {
    id: crypto.randomUUID(),
    name: "",
    email: "",
    role: existing.length === 0 ? "Billing" : "",
  };
}

export function newAmountRow(): AmountRow {
  return { id: crypto.randomUUID(), description: "", amount: "" };
}

/** The fields the server takes, without the stored record's `id`. */
export function formFields(form: ClientForm): ClientForm {
  return {
    name: form.name,
    defaultDescription: form.defaultDescription,
    phone: form.phone,
    contacts: form.contacts,
    rates: form.rates,
    items: form.items,
    cycle: form.cycle,
    address: form.address,
    notes: form.notes,
  };
}
