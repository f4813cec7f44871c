import { ApiError, request, toApiError, uploadFile } from "./client";
import { withLease } from "./lease";
import type { FilterOption } from "./log";

// The expenses home, the expense form and the expense history. The server
// computes every list, label and total, checks what was typed and turns a
// picked photo into the stored receipt; the screens only render.

export interface ExpenseRow {
  id: string;
  description: string;
  /** The category label on the home, "5 Mar 2025 · <category>" in the history. */
  detail: string;
  /** "£12.50" */
  amount: string;
}

export interface ExpenseDayGroup {
  /** "Today", "Yesterday" or "Wed · 5 Mar 2025". */
  label: string;
  rows: ExpenseRow[];
}

export interface ExpensesHomeView {
  /** The sum of the expenses listed. */
  recentTotal: string;
  /** The 50 most recent expenses by day; empty when none is recorded. */
  groups: ExpenseDayGroup[];
}

export interface ExpenseHistoryFilters {
  /** "yyyy-MM-dd" or "". */
  from: string;
  /** "yyyy-MM-dd" or "". */
  to: string;
  /** A box number, or "" for all categories. */
  category: string;
}

export const noExpenseFilters: ExpenseHistoryFilters = {
  from: "",
  to: "",
  category: "",
};

export interface ExpenseHistoryView {
  /** "All categories" (value "") and then the nine categories in order. */
  categories: FilterOption[];
  activeFilterCount: number;
  /** "12 expenses", "1 expense". */
  countLine: string;
  /** The total of every matching expense, shown or not. */
  total: string;
  rows: ExpenseRow[];
  /** "Show more (12 remaining)", or null when every match is shown. */
  showMore: string | null;
}

/** The form's state as typed: absent texts are "". */
export interface ExpenseFields {
  /** "yyyy-MM-dd" */
  date: string;
  /** Pounds as typed. */
  amount: string;
  /** The box number as text. */
  category: string;
  description: string;
  notes: string;
  /** The stored receipt's JPEG data URL, or "" for none. */
  receiptDataUrl: string;
}

export interface ExpenseFormView {
  /** "" for a new expense. */
  id: string;
  /** "Add Expense" or "Edit Expense". */
  title: string;
  /** "Add Expense" or "Save Changes". */
  saveLabel: string;
  form: ExpenseFields;
  /** The nine categories in order. */
  categories: FilterOption[];
  /** A picked file larger than `bytes` is refused with `message`, unsent. */
  receiptLimit: { bytes: number; message: string };
}

export interface Receipt {
  dataUrl: string;
  width: number;
  height: number;
}

/** The table every expense view is computed from. */
export const expenseTables = ["expenses"] as const;

function expensePath(id: string): string {
  return `/api/expenses/${encodeURIComponent(id)}`;
}

export function getExpensesHome(): Promise<ExpensesHomeView> {
  return request<ExpensesHomeView>("GET", "/api/expenses");
}

/** Empty filters are left out of the query. */
export function getExpenseHistory(
  filters: ExpenseHistoryFilters,
  limit: number,
): Promise<ExpenseHistoryView> {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(filters)) {
    if (value !== "") query.set(name, value);
  }
  query.set("limit", String(limit));
  return request<ExpenseHistoryView>("GET", `/api/expenses/history?${query}`);
}

export function getNewExpenseForm(): Promise<ExpenseFormView> {
  return request<ExpenseFormView>("GET", "/api/expenses/new");
}

/** Fails with the code "not_found" when there is no such expense. */
export function getExpenseForm(id: string): Promise<ExpenseFormView> {
  return request<ExpenseFormView>("GET", expensePath(id));
}

/** Fails with the first failing check's message, having written nothing. */
export function createExpense(
  fields: ExpenseFields,
  ticket: string | undefined,
): Promise<{ id: string }> {
  return request<{ id: string }>(
    "POST",
    "/api/expenses",
    fields,
    withLease(ticket),
  );
}

/** Fails with the first failing check's message, having written nothing. */
export function updateExpense(
  id: string,
  fields: ExpenseFields,
  ticket: string | undefined,
): Promise<{ id: string }> {
  return request<{ id: string }>(
    "PUT",
    expensePath(id),
    fields,
    withLease(ticket),
  );
}

/** Fails with the closed-year message when `date` lies in a closed year. */
export async function checkExpenseDeletion(
  id: string,
  date: string,
): Promise<void> {
  await request<unknown>("POST", `${expensePath(id)}/delete-check`, { date });
}

export async function deleteExpense(
  id: string,
  date: string,
  ticket: string | undefined,
): Promise<void> {
  await request<unknown>(
    "DELETE",
    expensePath(id),
    { date },
    withLease(ticket),
  );
}

/**
 * Sends a picked image file as it is; the server decodes it, turns it
 * upright, scales it and answers the stored receipt. Fails with the message
 * the form shows ("Failed to process image", or why the file is too large).
 */
export async function makeReceipt(file: Blob): Promise<Receipt> {
  try {
    return await uploadFile<Receipt>("/api/expenses/receipt", file);
  } catch (error) {
    const failure = toApiError(error);
    // An answer without the server's own words says what the form tried.
    if (failure.code.startsWith("http_")) {
      throw new ApiError(
        failure.code,
        "Failed to process image",
        failure.status,
      );
    }
    throw failure;
  }
}
