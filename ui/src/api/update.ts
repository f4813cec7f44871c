import { useSyncExternalStore } from "react";
import { request } from "./client";
import { changeFeed } from "./events";

// The server looks for a newer version at start and hourly, when the build
// names an update document, and announces one in an "update" event (a new
// stream first gets the one it knows of). A notice, once found, stays.

export interface UpdateNotice {
  version: string;
  /** The page to open for the update; absent when the document gives none. */
  url?: string;
}

export interface UpdateView {
  /** Whether this build looks for updates at all (a distribution's package does not). */
  checks: boolean;
  notice: UpdateNotice | null;
}

/** A notice as the server sends it, or undefined when it is not one. */
export function parseUpdateNotice(value: unknown): UpdateNotice | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const { version, url } = value as Record<string, unknown>;
  if (typeof version !== "string" || version === "") return undefined;
  return typeof url === "string" && url !== "" ? { version, url } : { version };
}

/** The part of the event feed the store listens to. */
export interface UpdateFeed {
  onUpdate(listener: (data: unknown) => void): () => void;
}

/** The latest notice the server announced; undefined until one. */
export class UpdateStore {
  private notice: UpdateNotice | undefined;
  private readonly listeners = new Set<() => void>();

  constructor(feed: UpdateFeed) {
    feed.onUpdate((data) => {
      const notice = parseUpdateNotice(data);
      if (!notice) return;
      this.notice = notice;
      for (const listener of [...this.listeners]) listener();
    });
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  readonly getSnapshot = (): UpdateNotice | undefined => this.notice;
}

export const updateStore = new UpdateStore(changeFeed);

/** The update notice, once the server has announced one. */
export function useUpdateNotice(): UpdateNotice | undefined {
  return useSyncExternalStore(updateStore.subscribe, updateStore.getSnapshot);
}

export function getUpdate(): Promise<UpdateView> {
  return request<UpdateView>("GET", "/api/update");
}
