import { describe, expect, it } from "vitest";
import type { ClientFormRules } from "../../api/clients";
import {
  clampDayOfMonth,
  defaultLineItemFor,
  defaultLineItemPlaceholder,
} from "./clientFormEdits";

// Rules unlike the server's own, so that a value written into the page
// instead of taken from the rules shows.
const rules: ClientFormRules = { careOfPrefix: "For ", lastDayOfMonth: 30 };

describe("the client form's typing rules", () => {
  it.each([
    ["31", 30],
    ["30", 30],
    ["15", 15],
    ["0", 1],
    ["-4", 1],
    ["", 1],
    ["x", 1],
  ])("keeps a typed day of month %j as %d", (typed, kept) => {
    expect(clampDayOfMonth(typed, rules)).toBe(kept);
  });

  it("fills and suggests the default line item from the name", () => {
    expect(defaultLineItemFor("  Acme Ltd ", rules)).toBe("For Acme Ltd");
    expect(defaultLineItemPlaceholder("Acme", rules)).toBe("For Acme");
    expect(defaultLineItemPlaceholder("", rules)).toBe("For client name");
  });
});
