import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChangeFeed, type EventStream } from "./events";

class FakeStream extends EventTarget implements EventStream {
  readyState = 0;
  closed = false;

  close(): void {
    this.closed = true;
    this.readyState = 2;
  }

  emit(type: string, data?: string): void {
    this.dispatchEvent(new MessageEvent(type, { data }));
  }
}

function setUp() {
  const streams: FakeStream[] = [];
  const feed = new ChangeFeed(() => {
    const stream = new FakeStream();
    streams.push(stream);
    return stream;
  }, 1000);
  return { feed, streams };
}

describe("ChangeFeed", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("opens one stream for the page however many subscribe", () => {
    const { feed, streams } = setUp();
    feed.start();
    feed.subscribe(["clients"], () => {});
    feed.subscribe(["invoices"], () => {});
    expect(streams).toHaveLength(1);
  });

  it("tells only the subscribers of a changed table", () => {
    const { feed, streams } = setUp();
    const profile = vi.fn();
    const invoices = vi.fn();
    feed.subscribe(["companyProfile"], profile);
    feed.subscribe(["invoices", "timeEntries"], invoices);
    const stream = streams[0]!;

    stream.emit("change", '{"tables":["timeEntries","settings"]}');
    expect(profile).not.toHaveBeenCalled();
    expect(invoices).toHaveBeenCalledTimes(1);

    stream.emit("change", '{"tables":["companyProfile"]}');
    expect(profile).toHaveBeenCalledTimes(1);
    expect(invoices).toHaveBeenCalledTimes(1);
  });

  it("ignores change events it cannot read and stops telling after unsubscribe", () => {
    const { feed, streams } = setUp();
    const listener = vi.fn();
    const unsubscribe = feed.subscribe(["clients"], listener);
    const stream = streams[0]!;

    for (const data of ["", "not json", "{}", '{"tables":"clients"}', "null"]) {
      stream.emit("change", data);
    }
    expect(listener).not.toHaveBeenCalled();

    unsubscribe();
    stream.emit("change", '{"tables":["clients"]}');
    expect(listener).not.toHaveBeenCalled();
  });

  it.each([
    {
      event: "replaced",
      calls: ["replaced", "clients", "no tables", "resync"],
    },
    { event: "refresh", calls: ["clients", "no tables", "resync"] },
  ])(
    "has every subscriber fetch again on $event, the forms told first of a replaced store",
    ({ event, calls: expected }) => {
      const { feed, streams } = setUp();
      const calls: string[] = [];
      feed.subscribe(["clients"], () => calls.push("clients"));
      feed.subscribe([], () => calls.push("no tables"));
      feed.onReplaced(() => calls.push("replaced"));
      feed.onStatus((status) => calls.push(status));
      streams[0]!.emit(event, "{}");
      expect(calls).toEqual(expected);
    },
  );

  it("passes job events on as JSON and tells when the stream opens and drops", () => {
    const { feed, streams } = setUp();
    const jobs: unknown[] = [];
    const statuses: string[] = [];
    feed.onJob((data) => jobs.push(data));
    feed.onStatus((status) => statuses.push(status));
    feed.start();
    const stream = streams[0]!;
    stream.emit("open");
    stream.emit("job", '{"id":"a1","status":"running"}');
    stream.emit("job", "not json");
    stream.emit("error");
    stream.emit("open");
    expect(jobs).toEqual([{ id: "a1", status: "running" }, undefined]);
    expect(statuses).toEqual(["open", "down", "open"]);
  });

  it("refreshes every subscriber after reconnecting, not on the first connection", () => {
    const { feed, streams } = setUp();
    const listener = vi.fn();
    feed.subscribe(["clients"], listener);
    const stream = streams[0]!;

    stream.emit("open");
    expect(listener).not.toHaveBeenCalled();

    // The browser reconnects by itself after a dropped connection.
    stream.emit("error");
    stream.emit("open");
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("opens a new stream after the server refused one, and refreshes then", () => {
    const { feed, streams } = setUp();
    const listener = vi.fn();
    feed.subscribe(["clients"], listener);
    streams[0]!.emit("open");

    streams[0]!.readyState = 2;
    streams[0]!.emit("error");
    expect(streams[0]!.closed).toBe(true);
    expect(streams).toHaveLength(1);

    vi.advanceTimersByTime(1000);
    expect(streams).toHaveLength(2);
    streams[1]!.emit("open");
    expect(listener).toHaveBeenCalledTimes(1);
  });
});
