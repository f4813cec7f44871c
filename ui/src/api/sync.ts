import { useSyncExternalStore } from "react";
import { ApiError, request } from "./client";
import { changeFeed } from "./events";
import { answerOrJob, type JobState } from "./jobs";

// Multi-device sync runs on the server while a Google account is connected.
// Its state arrives in "sync" events on the page's event stream (a new stream
// first gets the current state), which the frame draws as its strip and
// banners; "Sync now" is a pull job.

export type SyncStatus =
  "idle" | "pushing" | "synced" | "pulling" | "available" | "error";

export interface SyncState {
  status: SyncStatus;
  /** The failure's text; with "error" only. */
  error?: string;
  /** False while no account is connected: there is no sync, and the frame shows none of it. */
  coordinator: boolean;
  /** ISO 8601 UTC time of the last push or pull; null before the first. */
  lastSyncedAt: string | null;
  /** The file name of the local copy kept when a pull replaced changes that were never pushed. */
  keptCopy?: string;
}

export interface SyncView extends SyncState {
  /** The Connections screen's sync line, as the server words it; only while connected. */
  line?: string;
}

const statuses: readonly string[] = [
  "idle",
  "pushing",
  "synced",
  "pulling",
  "available",
  "error",
] satisfies readonly SyncStatus[];

function isStatus(value: unknown): value is SyncStatus {
  return typeof value === "string" && statuses.includes(value);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

/** A sync state as the server sends it, or undefined when it is not one. */
export function parseSyncState(value: unknown): SyncState | undefined {
  if (!isRecord(value) || !isStatus(value.status)) return undefined;
  const { status, error, coordinator, lastSyncedAt, keptCopy } = value;
  const state: SyncState = {
    status,
    coordinator: coordinator === true,
    lastSyncedAt: typeof lastSyncedAt === "string" ? lastSyncedAt : null,
  };
  if (status === "error") {
    state.error = typeof error === "string" ? error : "";
  }
  if (typeof keptCopy === "string" && keptCopy !== "") {
    state.keptCopy = keptCopy;
  }
  return state;
}

export interface SyncSnapshot {
  state: SyncState;
  /**
   * How many times the status has become "available" on this page. A banner
   * dismissed at one count stays away until the count moves on, that is,
   * until the status has left "available" and come back.
   */
  availableCount: number;
}

/** The part of the event feed the store listens to. */
export interface SyncFeed {
  onSync(listener: (data: unknown) => void): () => void;
}

/** The latest sync state the server announced; undefined until the first. */
export class SyncStore {
  private snapshot: SyncSnapshot | undefined;
  private readonly listeners = new Set<() => void>();

  constructor(feed: SyncFeed) {
    feed.onSync((data) => {
      const state = parseSyncState(data);
      if (state) this.learn(state);
    });
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  readonly getSnapshot = (): SyncSnapshot | undefined => this.snapshot;

  private learn(state: SyncState): void {
    const count = this.snapshot?.availableCount ?? 0;
    const becameAvailable =
      state.status === "available" &&
      this.snapshot?.state.status !== "available";
    this.snapshot = {
      state,
      availableCount: becameAvailable ? count + 1 : count,
    };
    for (const listener of [...this.listeners]) listener();
  }
}

/** What the strip under the header shows: nothing when idle, when changes are available, or without sync. */
export type SyncStripTone = "busy" | "synced" | "error";

export function syncStripTone(
  state: SyncState | undefined,
): SyncStripTone | undefined {
  if (state === undefined || !state.coordinator) return undefined;
  switch (state.status) {
    case "pushing":
    case "pulling":
      return "busy";
    case "synced":
      return "synced";
    case "error":
      return "error";
    default:
      return undefined;
  }
}

/**
 * Whether the banner "Changes from another device available" shows, given
 * the `availableCount` at which the frame last dismissed it.
 */
export function changesBannerShown(
  snapshot: SyncSnapshot | undefined,
  dismissedAt: number | undefined,
): boolean {
  return (
    snapshot !== undefined &&
    snapshot.state.coordinator &&
    snapshot.state.status === "available" &&
    snapshot.availableCount !== dismissedAt
  );
}

export const syncStore = new SyncStore(changeFeed);

/** The sync state, followed live; undefined until the event stream has told it. */
export function useSync(): SyncSnapshot | undefined {
  return useSyncExternalStore(syncStore.subscribe, syncStore.getSnapshot);
}

/** GET /api/sync: the state now, with the Connections screen's line. */
export async function getSync(): Promise<SyncView> {
  const answer = await request<unknown>("GET", "/api/sync");
  const state = parseSyncState(answer);
  if (state === undefined) {
    throw new ApiError("unexpected", "Something went wrong.", 0);
  }
  const line =
    isRecord(answer) && typeof answer.line === "string"
      ? answer.line
      : undefined;
  return line === undefined ? state : { ...state, line };
}

/**
 * "Sync now": replaces this device's data with the other device's, as a
 * job (`onJob` is told of it first, to draw its progress). Resolves when the
 * pull has succeeded; fails with the pull's error.
 */
export async function pullNow(onJob?: (job: JobState) => void): Promise<void> {
  const answer = await request<unknown>("POST", "/api/sync/pull");
  await answerOrJob<unknown>(answer, onJob);
}

/** Tells the server that the page became hidden, so that it pushes this device's changes. */
export async function reportHidden(): Promise<void> {
  await request<unknown>("POST", "/api/sync/hidden", {}, { keepalive: true });
}

/** A copy a pull kept of changes this device had not pushed, in the data directory. */
export interface KeptCopy {
  /** The file's name, which names the copy to restore. */
  name: string;
  /** When it was kept, as the server words dates: "5 Mar 2025, 18:15". */
  date: string;
  /** In bytes. */
  size: number;
}

/** GET /api/sync/kept-copies: the kept copies, newest first. */
export async function getKeptCopies(): Promise<KeptCopy[]> {
  const answer = await request<{ copies: KeptCopy[] }>(
    "GET",
    "/api/sync/kept-copies",
  );
  return answer.copies;
}

/**
 * Replaces the store with a kept copy, as a job (`onJob` hears of it) whose
 * end the promise waits for; a safety copy of the current data is saved
 * first, and every open page is then told that the store was replaced.
 */
export async function restoreKeptCopy(
  name: string,
  confirm: string,
  onJob?: (job: JobState) => void,
): Promise<void> {
  const answer = await request<unknown>("POST", "/api/sync/kept-copy/restore", {
    name,
    confirm,
  });
  await answerOrJob<unknown>(answer, onJob);
}
