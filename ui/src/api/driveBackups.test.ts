import { describe, expect, it } from "vitest";
import { descriptionByteLimit, fitUtf8, utf8Length } from "./driveBackups";

describe("the lock description's limit in bytes", () => {
  it("leaves room for the key within Drive's 124 bytes", () => {
    expect(descriptionByteLimit + "description".length).toBe(124);
  });

  it.each([
    ["short", 10, "short"],
    ["abcdef", 4, "abcd"],
    // Two bytes each: a character never splits.
    ["ééé", 5, "éé"],
    // An emoji is four bytes (two UTF-16 units).
    ["a😀b", 4, "a"],
    ["a😀b", 5, "a😀"],
    ["", 3, ""],
  ])("fits %j into %i bytes as %j", (text, limit, fitted) => {
    expect(fitUtf8(text, limit)).toBe(fitted);
    expect(utf8Length(fitUtf8(text, limit))).toBeLessThanOrEqual(limit);
  });
});
