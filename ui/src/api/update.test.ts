import { describe, expect, it } from "vitest";
import { parseUpdateNotice, UpdateStore } from "./update";

describe("update notice", () => {
  it.each([
    [
      { version: "1.7.0", url: "https://brindle.example/download" },
      { version: "1.7.0", url: "https://brindle.example/download" },
    ],
    [{ version: "1.7.0" }, { version: "1.7.0" }],
    [{ version: "1.7.0", url: "" }, { version: "1.7.0" }],
    [{ version: "" }, undefined],
    [{ version: 2 }, undefined],
    [undefined, undefined],
  ])("reads %j", (data, notice) => {
    expect(parseUpdateNotice(data)).toEqual(notice);
  });

  it("keeps the last notice when an event it cannot read follows", () => {
    let deliver: (data: unknown) => void = () => undefined;
    const store = new UpdateStore({
      onUpdate: (listener) => {
        deliver = listener;
        return () => undefined;
      },
    });
    let told = 0;
    store.subscribe(() => (told += 1));
    deliver({ version: "1.7.0" });
    deliver(undefined);
    expect(store.getSnapshot()).toEqual({ version: "1.7.0" });
    expect(told).toBe(1);
  });
});
