import { request, uploadFile } from "./client";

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

/** Sends the chosen file to be checked; fails with the reason it cannot be restored. */
export function checkRestoreFile(file: File): Promise<RestorePreview> {
  const query = new URLSearchParams({ name: file.name });
  return uploadFile<RestorePreview>(
    `/api/backups/restore/check?${query}`,
    file,
  );
}

/** Replaces the store with the checked file; every open window then reloads. */
export function restoreFromFile(token: string, confirm: string): Promise<void> {
  return request<void>("POST", "/api/backups/restore", { token, confirm });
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
