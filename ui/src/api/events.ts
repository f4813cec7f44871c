// The page's one connection to the server's event stream. Screens subscribe
// to the tables they show; a "reload" event (the whole store was replaced)
// reloads the page.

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

export class ChangeFeed {
  private stream: EventStream | undefined;
  private hasConnected = false;
  private readonly subscribers = new Set<Subscriber>();
  private readonly connect: () => EventStream;
  private readonly reload: () => void;
  private readonly reconnectDelayMs: number;

  constructor(
    connect: () => EventStream,
    reload: () => void,
    reconnectDelayMs = 5000,
  ) {
    this.connect = connect;
    this.reload = reload;
    this.reconnectDelayMs = reconnectDelayMs;
  }

  /** Opens the event stream unless it is already open. */
  start(): void {
    if (this.stream) return;
    const stream = this.connect();
    this.stream = stream;

    stream.addEventListener("open", () => {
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
    stream.addEventListener("reload", () => this.reload());
    stream.addEventListener("error", () => {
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

export const changeFeed = new ChangeFeed(
  () => new EventSource(eventsPath),
  () => window.location.reload(),
);
