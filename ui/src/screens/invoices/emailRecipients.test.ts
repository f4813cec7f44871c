import { describe, expect, it } from "vitest";
import {
  addTyped,
  assign,
  initialRecipients,
  recipientLists,
  unassign,
} from "./emailRecipients";

describe("the send sheet's recipients", () => {
  it("starts with every contact address in To, a shared one once", () => {
    const start = initialRecipients(["a@x.uk", "b@x.uk", "a@x.uk"]);
    expect(recipientLists(start)).toEqual({
      to: ["a@x.uk", "b@x.uk"],
      cc: [],
      bcc: [],
    });
  });

  it("moves an address between groups in its first place, and forgets it when unticked", () => {
    let recipients = initialRecipients(["a@x.uk", "b@x.uk", "c@x.uk"]);
    recipients = assign(recipients, "a@x.uk", "cc");
    expect(recipientLists(recipients)).toEqual({
      to: ["b@x.uk", "c@x.uk"],
      cc: ["a@x.uk"],
      bcc: [],
    });
    recipients = assign(recipients, "c@x.uk", "cc");
    expect(recipientLists(recipients).cc).toEqual(["a@x.uk", "c@x.uk"]);
    recipients = unassign(recipients, "a@x.uk");
    recipients = assign(recipients, "a@x.uk", "cc");
    expect(recipientLists(recipients).cc).toEqual(["c@x.uk", "a@x.uk"]);
  });

  it.each([
    ["no-at-sign", undefined],
    ["   ", undefined],
    ["  typed@x.uk  ", "typed@x.uk"],
  ])("a typed %j adds %j", (text, added) => {
    const result = addTyped([], text, "bcc");
    expect(result && recipientLists(result).bcc[0]).toEqual(added);
  });
});
