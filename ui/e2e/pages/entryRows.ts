import type { Locator } from "playwright-core";

/** What one entry row shows, read from the page. */
export interface EntryRowText {
  kind: string;
  description: string;
  detail: string;
  value: string;
  /** The status pill's label, or null when the row has none. */
  badge: string | null;
  href: string;
}

/** The entry rows inside `scope`, in the order shown. */
export function readEntryRows(scope: Locator): Promise<EntryRowText[]> {
  return scope.locator(".entry-row").evaluateAll((rows) =>
    rows.map((row) => {
      const text = (selector: string) =>
        row.querySelector(selector)?.textContent ?? null;
      return {
        kind: row.getAttribute("data-kind") ?? "",
        description: text(".entry-row__description") ?? "",
        detail: text(".entry-row__detail") ?? "",
        value: text(".entry-row__value") ?? "",
        badge: text(".status-pill"),
        href: row.getAttribute("href") ?? "",
      };
    }),
  );
}

/** The computed colours of the first status pill in `scope`. */
export function pillColours(
  scope: Locator,
): Promise<{ background: string; color: string }> {
  return scope
    .locator(".status-pill")
    .first()
    .evaluate((pill) => {
      const style = getComputedStyle(pill);
      return { background: style.backgroundColor, color: style.color };
    });
}
