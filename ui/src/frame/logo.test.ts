import { describe, expect, it } from "vitest";
import { shownLogo } from "./logo";

describe("shownLogo", () => {
  it.each([
    ["data:image/png;base64,iVBORw0KGgo=", true],
    ["data:image/svg+xml,%3Csvg%2F%3E", true],
    ["DATA:IMAGE/JPEG;base64,/9j/", true],
    ["https://example.com/logo.png", false],
    ["http://127.0.0.1:8080/logo.png", false],
    ["//example.com/logo.png", false],
    ["data:text/html,<img src=x>", false],
    ["data:image", false],
    ["javascript:alert(1)", false],
    ["", false],
  ])("%s shown: %s", (url, shown) => {
    expect(shownLogo(url)).toBe(shown ? url : undefined);
  });
});
