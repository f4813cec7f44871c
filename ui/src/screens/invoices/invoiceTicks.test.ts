import { describe, expect, it } from "vitest";
import { type Ticks, tickedIds, toggled, untouchedTicks } from "./invoiceTicks";

const rows = (...ids: string[]) =>
  ids.map((id) => ({ id, description: id, detail: "", value: "" }));

const work = (selectionKey: string) => ({
  selectionKey,
  time: rows("t1", "t2"),
  mileage: rows("m1"),
});

describe("the ticks of the new-invoice lists", () => {
  it("start with everything ticked and turn single entries over", () => {
    const shown = work("k1");
    expect(tickedIds(shown, untouchedTicks)).toEqual({
      timeEntryIds: ["t1", "t2"],
      mileageEntryIds: ["m1"],
    });
    let ticks: Ticks = toggled(shown, untouchedTicks, "t2");
    ticks = toggled(shown, ticks, "m1");
    expect(tickedIds(shown, ticks)).toEqual({
      timeEntryIds: ["t1"],
      mileageEntryIds: [],
    });
    ticks = toggled(shown, ticks, "t2");
    expect(tickedIds(shown, ticks).timeEntryIds).toEqual(["t1", "t2"]);
  });

  it("tick everything again once the lists change", () => {
    const ticks = toggled(work("k1"), untouchedTicks, "t1");
    expect(tickedIds(work("k2"), ticks).timeEntryIds).toEqual(["t1", "t2"]);
    // A toggle on the changed lists starts from everything ticked.
    expect(
      tickedIds(work("k2"), toggled(work("k2"), ticks, "t2")).timeEntryIds,
    ).toEqual(["t1"]);
    expect(tickedIds(undefined, ticks)).toEqual({
      timeEntryIds: [],
      mileageEntryIds: [],
    });
  });
});
