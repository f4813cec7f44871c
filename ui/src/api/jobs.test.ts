import { describe, expect, it } from "vitest";
import { ApiError } from "./client";
import type { StreamStatus } from "./events";
import { type JobFeed, type JobState, JobStore, startedJob } from "./jobs";

class FakeFeed implements JobFeed {
  private readonly jobListeners: ((data: unknown) => void)[] = [];
  private readonly statusListeners: ((status: StreamStatus) => void)[] = [];

  onJob(listener: (data: unknown) => void): () => void {
    this.jobListeners.push(listener);
    return () => undefined;
  }

  onStatus(listener: (status: StreamStatus) => void): () => void {
    this.statusListeners.push(listener);
    return () => undefined;
  }

  job(data: unknown): void {
    for (const listener of this.jobListeners) listener(data);
  }

  status(status: StreamStatus): void {
    for (const listener of this.statusListeners) listener(status);
  }
}

const restore = {
  id: "a1",
  kind: "restore",
  phase: "Replacing your data",
  done: 0,
  total: 0,
  unit: "bytes",
};

function running(done: number, total: number) {
  return { ...restore, status: "running", done, total };
}
const succeeded = { ...restore, status: "succeeded", result: { restored: 3 } };
const failed = {
  ...restore,
  status: "failed",
  error: { code: "invalid", message: "The file is not a backup." },
};

function setUp(fetchJob: (id: string) => Promise<JobState> = neverAnswers) {
  const feed = new FakeFeed();
  const asked: string[] = [];
  const store = new JobStore(feed, (id) => {
    asked.push(id);
    return fetchJob(id);
  });
  return { feed, store, asked };
}

function neverAnswers(): Promise<JobState> {
  return new Promise(() => undefined);
}

function flush(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** The promise's outcome so far: its value, its error, or "pending". */
function outcome(promise: Promise<unknown>) {
  const seen: { value?: unknown; error?: unknown; settled: boolean } = {
    settled: false,
  };
  promise.then(
    (value) => Object.assign(seen, { value, settled: true }),
    (error: unknown) => Object.assign(seen, { error, settled: true }),
  );
  return seen;
}

describe("JobStore", () => {
  it("takes the replayed state, then each update, and keeps an end final", () => {
    const { feed, store } = setUp();
    const seen: string[] = [];
    store.subscribe(() =>
      seen.push(
        store
          .getSnapshot()
          .map((job) => job.status)
          .join(),
      ),
    );

    feed.job(running(10, 100)); // replayed to a new stream
    feed.job({ id: "b2", kind: "csv-import", status: "running" });
    feed.job(running(60, 100));
    for (const unreadable of [undefined, {}, { ...restore, status: "?" }]) {
      feed.job(unreadable);
    }
    expect(store.get("a1")).toMatchObject({ done: 60, total: 100 });
    expect(store.get("b2")).toMatchObject({ phase: "", done: 0, unit: "" });

    feed.job(succeeded);
    // An older answer arriving late (a fetch, a 202) changes nothing.
    store.learn(startedJob({ job: running(90, 100) })!);
    store.started(startedJob({ job: running(0, 0) })!);
    expect(store.get("a1")).toMatchObject({
      status: "succeeded",
      result: { restored: 3 },
    });
    expect(seen).toEqual([
      "running",
      "running,running",
      "running,running",
      "succeeded,running",
    ]);
  });

  it("answers a waiter with the result or an ApiError of the job's error, however late it asks", async () => {
    const { feed, store } = setUp();
    const early = outcome(store.waitFor("a1"));
    feed.job(running(1, 2));
    await flush();
    expect(early.settled).toBe(false);
    feed.job(succeeded);
    await flush();
    expect(early.value).toEqual({ restored: 3 });
    await expect(store.waitFor("a1")).resolves.toEqual({ restored: 3 });

    feed.job({ ...failed, id: "f1" });
    const error = await store.waitFor("f1").catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({
      code: "invalid",
      message: "The file is not a backup.",
    });
  });

  it("asks for a waited job when the stream drops and when it is back, until it learns the end", async () => {
    const answers: (() => Promise<JobState>)[] = [
      () => Promise.reject(new ApiError("unreachable", "No server.", 0)),
      () => Promise.resolve(startedJob({ job: failed })!),
    ];
    const { feed, store, asked } = setUp(() => answers.shift()!());
    feed.status("open");
    expect(asked).toEqual([]);

    const waited = outcome(store.waitFor("a1"));
    feed.status("down");
    await flush();
    expect(waited.settled).toBe(false);
    feed.status("open");
    await flush();
    expect(asked).toEqual(["a1", "a1"]);
    expect(waited.error).toMatchObject({ code: "invalid" });

    feed.status("down");
    expect(asked).toHaveLength(2);
  });

  it("gives up on a job the server no longer knows", async () => {
    const gone = new ApiError("not_found", "No such job.", 404);
    const { feed, store } = setUp(() => Promise.reject(gone));
    const waited = store.waitFor("a1").catch((caught: unknown) => caught);
    feed.status("down");
    expect(await waited).toBe(gone);
  });
});

describe("startedJob", () => {
  it("reads only a 202 answer's job", () => {
    expect(startedJob({ job: running(0, 0) })?.id).toBe("a1");
    for (const answer of [
      running(0, 0),
      { job: {} },
      { token: "t", summary: "1 client" },
      null,
      "text",
    ]) {
      expect(startedJob(answer)).toBeUndefined();
    }
  });
});
