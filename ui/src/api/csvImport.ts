import { ApiError, request, toApiError } from "./client";
import { answerOrJob, type JobState } from "./jobs";

// Importing clients, entries and expenses from a CSV file. The file goes to
// the server whole; it reads, checks and keeps the rows, and answers only the
// summary, the errors and the first rows for the preview.

export type ImportKindKey = "clients" | "time" | "mileage" | "expenses";

export interface ImportColumn {
  name: string;
  required: boolean;
  description: string;
  /** "text", "date", "number", "£" or "integer". */
  badge: string;
}

export interface ImportKind {
  key: ImportKindKey;
  /** "Clients", "Time Entries", "Mileage", "Expenses". */
  displayName: string;
  /** The reminder under the selector, or null. */
  note: string | null;
  columns: ImportColumn[];
  /** The line under the columns, or null. */
  footnote: string | null;
}

export interface ImportScreenView {
  kinds: ImportKind[];
  /** A chosen file larger than `bytes` is refused with `message`, unsent. */
  fileLimit: { bytes: number; message: string };
}

export interface ImportCheck {
  valid: number;
  skipped: number;
  errorCount: number;
  /** The first errors ("Row 5: Hours is required"); at most 1,000. */
  errors: string[];
  /** The file's own header cells and its first five rows, as read. */
  headers: string[];
  preview: string[][];
  /** Names the checked rows for the import; "" when nothing may be imported. */
  token: string;
  /** "Import 3 clients"; "" when nothing may be imported. */
  importLabel: string;
}

export function getImportScreen(): Promise<ImportScreenView> {
  return request<ImportScreenView>("GET", "/api/import");
}

/**
 * Sends the chosen file to be read and checked as `kind`. The server may
 * answer at once or check it as a job (`onJob` hears of it), whose end the
 * promise then waits for.
 */
export async function checkImportFile(
  kind: ImportKindKey,
  file: Blob,
  onJob?: (job: JobState) => void,
): Promise<ImportCheck> {
  let response: Response;
  try {
    response = await fetch(`/api/import/${kind}/check`, {
      method: "POST",
      credentials: "same-origin",
      headers: { Accept: "application/json", "Content-Type": "text/csv" },
      body: file,
    });
  } catch (error) {
    throw toApiError(error);
  }
  const answer: unknown = await response.json().catch(() => undefined);
  if (response.ok) return answerOrJob<ImportCheck>(answer, onJob);
  const failure = (answer as { error?: { code?: string; message?: string } })
    ?.error;
  throw new ApiError(
    failure?.code ?? "http_" + response.status,
    failure?.message ?? "The file could not be read.",
    response.status,
  );
}

/**
 * Adds the checked rows, as a job (`onJob` hears of it) whose end the
 * promise waits for; answers the success text ("Imported 3 clients").
 */
export async function runImport(
  token: string,
  onJob?: (job: JobState) => void,
): Promise<string> {
  const answer = await request<unknown>(
    "POST",
    `/api/import/run/${encodeURIComponent(token)}`,
  );
  const result = await answerOrJob<{ message: string }>(answer, onJob);
  return result.message;
}
