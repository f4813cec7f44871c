// The page's one connection to the server's event stream. Screens subscribe
// to the tables they show; a "replaced" event (the whole store was replaced)
// or "refresh" (the stream fell far behind and its events were dropped) has
// every subscriber fetch again, "job" events carry the state of long
// operations to the job store, and "sync" events the state of multi-device
// sync to the sync store.

/** The part of EventSource the feed uses. */
export interface EventStream extends EventTarget {
  readonly readyState: number;
  close(): void;
}

const streamClosed = 2;

interface Subscriber {
  tables: ReadonlySet<string>;
  onChange: () => void;
}

/**
 * "open" each time the stream connects, "down" each time it drops, "resync"
 * when the server may have left events out (a stream far behind gets one
 * "refresh" or "replaced" in place of what it missed).
 */
export type StreamStatus = "open" | "down" | "resync";

/** The tables named by a change event, or undefined when its data is not understood. */
export function parseChangedTables(data: unknown): string[] | undefined {
  if (typeof data !== "string") return undefined;
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return undefined;
  }
  if (typeof parsed !== "object" || parsed === null || !("tables" in parsed)) {
    return undefined;
  }
  const tables: unknown = parsed.tables;
  if (!Array.isArray(tables)) return undefined;
  return tables.filter((table): table is string => typeof table === "string");
}

function readJson(event: Event): unknown {
  if (!(event instanceof MessageEvent) || typeof event.data !== "string") {
    return undefined;
  }
  try {
    return JSON.parse(event.data) as unknown;
  } catch {
    return undefined;
  }
}

function listenersOf<T>(set: Set<T>, listener: T): () => void {
  set.add(listener);
  return () => {
    set.delete(listener);
  };
}

export class ChangeFeed {
  private stream: EventStream | undefined;
  private hasConnected = false;
  private readonly subscribers = new Set<Subscriber>();
  private readonly replacedListeners = new Set<() => void>();
  private readonly jobListeners = new Set<(data: unknown) => void>();
  private readonly syncListeners = new Set<(data: unknown) => void>();
  private readonly updateListeners = new Set<(data: unknown) => void>();
  private readonly statusListeners = new Set<(status: StreamStatus) => void>();
  private readonly connect: () => EventStream;
  private readonly reconnectDelayMs: number;

  constructor(connect: () => EventStream, reconnectDelayMs = 5000) {
    this.connect = connect;
    this.reconnectDelayMs = reconnectDelayMs;
  }

  /** Opens the event stream unless it is already open. */
  start(): void {
    if (this.stream) return;
    const stream = this.connect();
    this.stream = stream;

    stream.addEventListener("open", () => {
      this.tellStatus("open");
      // Changes committed while the stream was down were never announced,
      // so after a reconnection every subscriber fetches afresh.
      if (this.hasConnected) this.notify(undefined);
      this.hasConnected = true;
    });
    stream.addEventListener("change", (event) => {
      const tables = parseChangedTables(
        event instanceof MessageEvent ? event.data : undefined,
      );
      if (tables) this.notify(new Set(tables));
    });
    stream.addEventListener("replaced", () => {
      // The forms first note whether they hold typing, then every view fetches again.
      for (const listener of [...this.replacedListeners]) listener();
      this.notify(undefined);
      this.tellStatus("resync");
    });
    stream.addEventListener("refresh", () => {
      this.notify(undefined);
      this.tellStatus("resync");
    });
    stream.addEventListener("job", (event) => {
      const data = readJson(event);
      for (const listener of [...this.jobListeners]) listener(data);
    });
    stream.addEventListener("sync", (event) => {
      const data = readJson(event);
      for (const listener of [...this.syncListeners]) listener(data);
    });
    stream.addEventListener("update", (event) => {
      const data = readJson(event);
      for (const listener of [...this.updateListeners]) listener(data);
    });
    stream.addEventListener("error", () => {
      this.tellStatus("down");
      // The browser retries by itself unless the server refused the stream.
      if (stream.readyState !== streamClosed) return;
      stream.close();
      this.stream = undefined;
      setTimeout(() => this.start(), this.reconnectDelayMs);
    });
  }

  /** Calls onChange whenever one of the tables changes; returns the unsubscribe. */
  subscribe(tables: readonly string[], onChange: () => void): () => void {
    const subscriber: Subscriber = { tables: new Set(tables), onChange };
    this.subscribers.add(subscriber);
    this.start();
    return () => {
      this.subscribers.delete(subscriber);
    };
  }

  /** Calls `listener` when the whole store was replaced, before the views fetch again. */
  onReplaced(listener: () => void): () => void {
    return listenersOf(this.replacedListeners, listener);
  }

  /** Calls `listener` with the data of every "job" event, read as JSON (undefined when it is not). */
  onJob(listener: (data: unknown) => void): () => void {
    return listenersOf(this.jobListeners, listener);
  }

  /** Calls `listener` with the data of every "sync" event, read as JSON (undefined when it is not). */
  onSync(listener: (data: unknown) => void): () => void {
    return listenersOf(this.syncListeners, listener);
  }

  /** Calls `listener` with the data of every "update" event (a newer version), read as JSON. */
  onUpdate(listener: (data: unknown) => void): () => void {
    return listenersOf(this.updateListeners, listener);
  }

  /** Calls `listener` whenever the stream connects or drops, or may have left events out. */
  onStatus(listener: (status: StreamStatus) => void): () => void {
    return listenersOf(this.statusListeners, listener);
  }

  private tellStatus(status: StreamStatus): void {
    for (const listener of [...this.statusListeners]) listener(status);
  }

  private notify(changed: ReadonlySet<string> | undefined): void {
    for (const subscriber of [...this.subscribers]) {
      if (
        changed === undefined ||
        [...subscriber.tables].some((table) => changed.has(table))
      ) {
        subscriber.onChange();
      }
    }
  }
}

const eventsPath = "/api/events";

export const changeFeed = new ChangeFeed(() => new EventSource(eventsPath));
