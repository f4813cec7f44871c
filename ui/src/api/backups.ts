import { request, uploadFile } from "./client";
import { answerOrJob, type JobState } from "./jobs";

// Whole-store copies on this machine: a backup file to save, a restore from
// one, and the marker a schema upgrade leaves for the first screen.

/** The address of "Back up to file": the server names the file by the date. */
export const backupFileUrl = "/api/backups/file";

export interface RestorePreview {
  /** Names the checked file for the restore that follows. */
  token: string;
  schemaVersion: number;
  counts: Record<string, number>;
  /** "3 clients, 40 time entries, … and 1 expense". */
  summary: string;
}

/**
 * Sends the chosen file to be checked; fails with the reason it cannot be
 * restored. The check runs as a job when the server makes it one: `onJob`
 * hears of it, and the promise waits for its end.
 */
export async function checkRestoreFile(
  file: File,
  onJob?: (job: JobState) => void,
): Promise<RestorePreview> {
  const query = new URLSearchParams({ name: file.name });
  const answer = await uploadFile<unknown>(
    `/api/backups/restore/check?${query}`,
    file,
  );
  return answerOrJob<RestorePreview>(answer, onJob);
}

/**
 * Replaces the store with the checked file, as a job (`onJob` hears of it)
 * whose end the promise waits for; every open page is then told that the
 * store was replaced.
 */
export async function restoreFromFile(
  token: string,
  confirm: string,
  onJob?: (job: JobState) => void,
): Promise<void> {
  const answer = await request<unknown>("POST", "/api/backups/restore", {
    token,
    confirm,
  });
  await answerOrJob<unknown>(answer, onJob);
}

export interface UpgradeMarker {
  fromVersion: number;
  toVersion: number;
  timestamp: string;
}

/** The marker of a schema upgrade at this launch, taken once; null when there is none. */
export async function takeUpgradeMarker(): Promise<UpgradeMarker | null> {
  const answer = await request<{ marker: UpgradeMarker | null }>(
    "POST",
    "/api/upgrade/marker",
  );
  return answer.marker;
}
