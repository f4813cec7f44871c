import { useSyncExternalStore } from "react";
import { request } from "./client";
import { changeFeed } from "./events";

export interface ConnectionView {
  /** True while a Google account is connected. */
  connected: boolean;
}

export const connectionTables = ["connections"] as const;

export function getConnection(): Promise<ConnectionView> {
  return request<ConnectionView>("GET", "/api/connection");
}

interface TableFeed {
  subscribe(tables: readonly string[], onChange: () => void): () => void;
}

/**
 * Whether a Google account is connected, known to the whole page. The frame
 * view states it at start-up, so an editor knows at once whether it needs
 * the edit lease; after that every change to the connections is fetched.
 */
export class GoogleConnection {
  private connected: boolean | undefined;
  private readonly listeners = new Set<() => void>();
  private following = false;
  /** Numbers fetches, so that only the latest answer counts. */
  private latest = 0;
  private readonly fetch: () => Promise<ConnectionView>;
  private readonly feed: TableFeed;

  constructor(fetch: () => Promise<ConnectionView>, feed: TableFeed) {
    this.fetch = fetch;
    this.feed = feed;
  }

  /** Takes an answer the server gave elsewhere (the frame view) as the current one. */
  learn(connected: boolean): void {
    this.latest++;
    this.set(connected);
    this.follow();
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    this.follow();
    if (this.connected === undefined) this.refresh();
    return () => {
      this.listeners.delete(listener);
    };
  };

  readonly getSnapshot = (): boolean | undefined => this.connected;

  private follow(): void {
    if (this.following) return;
    this.following = true;
    this.feed.subscribe(connectionTables, () => this.refresh());
  }

  private refresh(): void {
    const fetch = ++this.latest;
    this.fetch().then(
      (view) => {
        if (fetch === this.latest) this.set(view.connected);
      },
      // Unknown stays unknown; the server answers "skipped" itself then.
      () => undefined,
    );
  }

  private set(connected: boolean): void {
    if (connected === this.connected) return;
    this.connected = connected;
    for (const listener of [...this.listeners]) listener();
  }
}

export const googleConnection = new GoogleConnection(getConnection, changeFeed);

/** Whether a Google account is connected, followed live; undefined until known. */
export function useGoogleConnected(): boolean | undefined {
  return useSyncExternalStore(
    googleConnection.subscribe,
    googleConnection.getSnapshot,
  );
}
