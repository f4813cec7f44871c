// Stands in for the server's sync side on one page, which a test server
// without a Google account never shows: the event stream, GET /api/sync,
// the pull, the hidden reports and the pull's job. Each connection of the
// page's event stream first gets the current sync state, as the server
// replays it, then the events queued since the last connection, and then
// ends, so the page connects again a moment later.
import type { Page } from "playwright-core";

export interface SyncStateJson {
  status: "idle" | "pushing" | "synced" | "pulling" | "available" | "error";
  coordinator: boolean;
  error?: string;
  lastSyncedAt?: string | null;
  keptCopy?: string;
}

export interface JobJson {
  id: string;
  kind: string;
  phase: string;
  done: number;
  total: number;
  unit: string;
  status: "running" | "succeeded" | "failed";
  result?: unknown;
  error?: { code: string; message: string };
}

const reconnectMs = 100;

function eventText(type: string, data: unknown): string {
  return `event: ${type}\ndata: ${JSON.stringify(data)}\n\n`;
}

export class FakeSync {
  state: SyncStateJson = { status: "idle", coordinator: false };
  /** GET /api/sync's line; none when undefined. */
  line: string | undefined;
  /** The job each POST /api/sync/pull starts. */
  pullJob: JobJson | undefined;
  pulls = 0;
  hiddenReports = 0;
  /** Connections of the page's event stream so far. */
  connections = 0;
  private queued: string[] = [];
  private readonly jobs = new Map<string, JobJson>();

  private constructor() {}

  static async install(page: Page): Promise<FakeSync> {
    const fake = new FakeSync();
    await page.route("**/api/events", (route) => {
      fake.connections++;
      const body =
        `retry: ${reconnectMs}\n\n` +
        eventText("sync", fake.state) +
        fake.queued.join("");
      fake.queued = [];
      return route.fulfill({ contentType: "text/event-stream", body });
    });
    await page.route("**/api/sync", (route) =>
      route.fulfill({
        json:
          fake.line === undefined
            ? fake.state
            : { ...fake.state, line: fake.line },
      }),
    );
    await page.route("**/api/sync/pull", (route) => {
      fake.pulls++;
      if (fake.pullJob === undefined) {
        return route.fulfill({ status: 500, json: {} });
      }
      fake.jobs.set(fake.pullJob.id, fake.pullJob);
      return route.fulfill({ status: 202, json: { job: fake.pullJob } });
    });
    await page.route("**/api/sync/hidden", (route) => {
      fake.hiddenReports++;
      return route.fulfill({ json: {} });
    });
    // A page that waits for a job asks for it each time its stream reconnects.
    await page.route("**/api/jobs/*", (route) => {
      const id = new URL(route.request().url()).pathname.split("/").pop();
      const job = fake.jobs.get(decodeURIComponent(id ?? ""));
      if (job === undefined) return route.continue();
      return route.fulfill({ json: { job } });
    });
    return fake;
  }

  /** The sync state the next connection replays. */
  set(state: SyncStateJson): void {
    this.state = state;
  }

  /** A job's new state, sent on the next connection and answered when asked for. */
  job(state: JobJson): void {
    this.jobs.set(state.id, state);
    this.queued.push(eventText("job", state));
  }

  /** The whole store was replaced (a pull succeeded). */
  replaced(): void {
    this.queued.push(eventText("replaced", {}));
  }

  /** Resolves once the page has connected `count` more times, so it has seen what was set. */
  async connected(count = 2): Promise<void> {
    const target = this.connections + count;
    const deadline = Date.now() + 10_000;
    while (this.connections < target) {
      if (Date.now() > deadline)
        throw new Error("The page stopped connecting.");
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }
}
