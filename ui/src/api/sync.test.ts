import { describe, expect, it } from "vitest";
import {
  changesBannerShown,
  parseSyncState,
  type SyncFeed,
  SyncStore,
  syncStripTone,
} from "./sync";

class FakeFeed implements SyncFeed {
  private readonly listeners: ((data: unknown) => void)[] = [];

  onSync(listener: (data: unknown) => void): () => void {
    this.listeners.push(listener);
    return () => undefined;
  }

  send(data: unknown): void {
    for (const listener of this.listeners) listener(data);
  }
}

function setUp() {
  const feed = new FakeFeed();
  const store = new SyncStore(feed);
  let told = 0;
  store.subscribe(() => told++);
  return { feed, store, told: () => told };
}

const on = { coordinator: true, lastSyncedAt: null };

describe("SyncStore", () => {
  it("knows nothing before the replayed state, then follows each update and ignores what it cannot read", () => {
    const { feed, store, told } = setUp();
    expect(store.getSnapshot()).toBeUndefined();

    feed.send({
      status: "synced",
      coordinator: true,
      lastSyncedAt: "2026-03-02T09:15:00.000Z",
    });
    expect(store.getSnapshot()?.state).toEqual({
      status: "synced",
      coordinator: true,
      lastSyncedAt: "2026-03-02T09:15:00.000Z",
    });

    feed.send({
      status: "error",
      error: "Changes not synced yet: Drive sync push failed: 503",
      coordinator: true,
      lastSyncedAt: "2026-03-02T09:15:00.000Z",
      keptCopy: "kept-2026-03-02.json",
    });
    for (const unreadable of [undefined, { status: "resting" }, "idle"]) {
      feed.send(unreadable);
    }
    expect(told()).toBe(2);
    expect(store.getSnapshot()?.state).toEqual({
      status: "error",
      error: "Changes not synced yet: Drive sync push failed: 503",
      coordinator: true,
      lastSyncedAt: "2026-03-02T09:15:00.000Z",
      keptCopy: "kept-2026-03-02.json",
    });
  });

  // Each step sends a status, or dismisses the banner at the count shown then.
  it("keeps a dismissed banner away until the status has left available and come back", () => {
    const { feed, store } = setUp();
    let dismissedAt: number | undefined;
    const steps: [string, boolean][] = [
      ["idle", false],
      ["available", true],
      ["dismiss", false],
      // The stream reconnected and the server replayed the same state.
      ["available", false],
      ["pushing", false],
      ["available", true],
      ["dismiss", false],
      ["pulling", false],
      ["error", false],
      ["available", true],
    ];
    for (const [step, shown] of steps) {
      if (step === "dismiss") dismissedAt = store.getSnapshot()?.availableCount;
      else feed.send({ ...on, status: step });
      expect(changesBannerShown(store.getSnapshot(), dismissedAt), step).toBe(
        shown,
      );
    }
  });

  it("shows no banner without a coordinator", () => {
    const { feed, store } = setUp();
    expect(changesBannerShown(store.getSnapshot(), undefined)).toBe(false);
    feed.send({ status: "available", coordinator: false });
    expect(changesBannerShown(store.getSnapshot(), undefined)).toBe(false);
  });
});

describe("syncStripTone", () => {
  it.each([
    ["pushing", true, "busy"],
    ["pulling", true, "busy"],
    ["synced", true, "synced"],
    ["error", true, "error"],
    ["idle", true, undefined],
    ["available", true, undefined],
    ["pushing", false, undefined],
    ["error", false, undefined],
  ])("%s with coordinator %s: %s", (status, coordinator, tone) => {
    const state = parseSyncState({ status, coordinator });
    expect(syncStripTone(state)).toBe(tone);
  });
});
