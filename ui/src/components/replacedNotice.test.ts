import { describe, expect, it } from "vitest";
import { type ReplacedFeed, ReplacedNotice } from "./replacedNotice";

class FakeFeed implements ReplacedFeed {
  readonly listeners = new Set<() => void>();

  onReplaced(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  replace(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

type Step = "type" | "clean" | "replaced";

/** Runs the steps on a fresh notice; answers whether it shows after each. */
function run(steps: readonly Step[]): boolean[] {
  const feed = new FakeFeed();
  const notice = new ReplacedNotice(feed);
  notice.follow();
  return steps.map((step) => {
    if (step === "replaced") feed.replace();
    else notice.setDirty(step === "type");
    return notice.getSnapshot();
  });
}

describe("ReplacedNotice", () => {
  it.each<{ name: string; steps: Step[]; shown: boolean[] }>([
    {
      name: "a form without typing just shows the new data",
      steps: ["replaced", "type"],
      shown: [false, false],
    },
    {
      name: "typing that outlives a replacement is noticed until it is saved or given up",
      steps: ["type", "replaced", "type", "replaced", "clean", "type"],
      shown: [false, true, true, true, false, false],
    },
    {
      name: "typing given up before the replacement is not noticed",
      steps: ["type", "clean", "replaced"],
      shown: [false, false, false],
    },
  ])("$name", ({ steps, shown }) => {
    expect(run(steps)).toEqual(shown);
  });

  it("stops listening when the form closes, and tells its subscribers of each change", () => {
    const feed = new FakeFeed();
    const notice = new ReplacedNotice(feed);
    const stop = notice.follow();
    const seen: boolean[] = [];
    notice.subscribe(() => seen.push(notice.getSnapshot()));
    notice.setDirty(true);
    feed.replace();
    feed.replace();
    notice.setDirty(false);
    stop();
    expect(feed.listeners.size).toBe(0);
    expect(seen).toEqual([true, false]);
  });
});
