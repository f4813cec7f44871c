import { request } from "./client";
import { answerOrJob, type JobState } from "./jobs";

// Whole-store backups in the connected account's Drive: listed with their
// numbers, made and restored as jobs, locked and deleted at once.

export interface DriveBackup {
  id: string;
  /** Drive's modification time, ISO 8601 UTC. */
  modifiedTime: string;
  /** The time as the list shows it: "5 Mar 2025, 14:07", local. */
  time: string;
  locked: boolean;
  dbVersion?: number;
  description?: string;
  autoSnapshot: boolean;
  backupNumber?: number;
}

/** Drive limits one app property (key and value) to 124 bytes of UTF-8. */
export const descriptionByteLimit = 124 - "description".length;

/** The bytes `text` takes in UTF-8. */
export function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length;
}

/** The longest start of `text` that fits in `limit` bytes of UTF-8, never cutting a character. */
export function fitUtf8(text: string, limit: number): string {
  let bytes = 0;
  let fitted = "";
  for (const character of text) {
    bytes += utf8Length(character);
    if (bytes > limit) break;
    fitted += character;
  }
  return fitted;
}

export async function listDriveBackups(): Promise<DriveBackup[]> {
  const answer = await request<{ backups: DriveBackup[] }>(
    "GET",
    "/api/drive-backups",
  );
  return answer.backups;
}

/** "Back up now": an unlocked backup, as a job (`onJob` hears of it). */
export async function createDriveBackup(
  onJob?: (job: JobState) => void,
): Promise<void> {
  const answer = await request<unknown>("POST", "/api/drive-backups");
  await answerOrJob<unknown>(answer, onJob);
}

export async function setDriveBackupLock(
  backup: DriveBackup,
  locked: boolean,
  description?: string,
): Promise<void> {
  await request(
    "POST",
    `/api/drive-backups/${encodeURIComponent(backup.id)}/lock`,
    {
      locked,
      ...(description === undefined ? {} : { description }),
      ...(backup.backupNumber === undefined
        ? {}
        : { number: backup.backupNumber }),
    },
  );
}

export async function deleteDriveBackup(backup: DriveBackup): Promise<void> {
  const number =
    backup.backupNumber === undefined ? "" : `?number=${backup.backupNumber}`;
  await request(
    "DELETE",
    `/api/drive-backups/${encodeURIComponent(backup.id)}${number}`,
  );
}

/** Restores the backup after a safety snapshot, as a job; every screen then re-reads ("replaced"). */
export async function restoreDriveBackup(
  backup: DriveBackup,
  onJob?: (job: JobState) => void,
): Promise<void> {
  const answer = await request<unknown>(
    "POST",
    `/api/drive-backups/${encodeURIComponent(backup.id)}/restore`,
    {
      modifiedTime: backup.modifiedTime,
      ...(backup.backupNumber === undefined
        ? {}
        : { number: backup.backupNumber }),
      ...(backup.description === undefined
        ? {}
        : { description: backup.description }),
    },
  );
  await answerOrJob<unknown>(answer, onJob);
}
