import type { UnbilledWorkView } from "../../api/invoices";

/**
 * The entries the user unticked, and the lists they were unticked on. The
 * selection rule: whenever the client's unbilled work changes (its
 * `selectionKey` with it), every entry is ticked again.
 */
export interface Ticks {
  key: string;
  unticked: ReadonlySet<string>;
}

export const untouchedTicks: Ticks = { key: "", unticked: new Set() };

type Work = Pick<UnbilledWorkView, "selectionKey" | "time" | "mileage">;

/** The unticked entries, as long as the lists are those they were unticked on. */
export function untickedOf(
  work: Work | undefined,
  ticks: Ticks,
): ReadonlySet<string> {
  return work !== undefined && ticks.key === work.selectionKey
    ? ticks.unticked
    : untouchedTicks.unticked;
}

/** The ids of the ticked entries of each list, in the lists' order. */
export function tickedIds(
  work: Work | undefined,
  ticks: Ticks,
): { timeEntryIds: string[]; mileageEntryIds: string[] } {
  const unticked = untickedOf(work, ticks);
  const ticked = (rows: readonly { id: string }[]) =>
    rows.map((row) => row.id).filter((id) => !unticked.has(id));
  return {
    timeEntryIds: ticked(work?.time ?? []),
    mileageEntryIds: ticked(work?.mileage ?? []),
  };
}

/** The ticks with one entry's tick turned over, on the lists shown now. */
export function toggled(work: Work, ticks: Ticks, id: string): Ticks {
  const unticked = new Set(untickedOf(work, ticks));
  if (unticked.has(id)) unticked.delete(id);
  else unticked.add(id);
  return { key: work.selectionKey, unticked };
}
