import { describe, expect, it, vi } from "vitest";
import { type ConnectionView, GoogleConnection } from "./connection";

function setUp() {
  const answers: ((view: ConnectionView) => void)[] = [];
  const fetch = vi.fn(
    () =>
      new Promise<ConnectionView>((resolve) => {
        answers.push(resolve);
      }),
  );
  let changed: (() => void) | undefined;
  const feed = {
    subscribe: vi.fn((tables: readonly string[], onChange: () => void) => {
      expect(tables).toEqual(["connections"]);
      changed = onChange;
      return () => {};
    }),
  };
  const connection = new GoogleConnection(fetch, feed);
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    connection,
    fetch,
    feed,
    answers,
    change: () => changed?.(),
    flush,
  };
}

describe("GoogleConnection", () => {
  it("knows the frame's answer at once and asks nothing more until the connections change", async () => {
    const { connection, fetch, answers, change, flush } = setUp();
    connection.learn(false);
    const listener = vi.fn();
    connection.subscribe(listener);
    expect(connection.getSnapshot()).toBe(false);
    expect(fetch).not.toHaveBeenCalled();

    change();
    answers[0]!({ connected: true });
    await flush();
    expect(connection.getSnapshot()).toBe(true);
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("asks when nothing told it, and keeps only the latest answer", async () => {
    const { connection, fetch, answers, change, flush } = setUp();
    connection.subscribe(() => {});
    expect(connection.getSnapshot()).toBeUndefined();
    expect(fetch).toHaveBeenCalledTimes(1);

    change();
    answers[1]!({ connected: true });
    answers[0]!({ connected: false });
    await flush();
    expect(connection.getSnapshot()).toBe(true);
  });

  it("follows the change feed once however many subscribe", () => {
    const { connection, feed } = setUp();
    connection.learn(true);
    connection.subscribe(() => {});
    connection.subscribe(() => {});
    expect(feed.subscribe).toHaveBeenCalledTimes(1);
  });
});
