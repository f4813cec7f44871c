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

/** How one status pill reads: the contrast of its text, and of the pill against its row. */
export interface PillReading {
  label: string;
  /** WCAG contrast ratio of the label against the pill. */
  text: number;
  /** WCAG contrast ratio of the pill against the row it sits on. */
  pill: number;
}

/** Measures every status pill inside `scope`, translucent colours laid over what lies beneath. */
export function readPills(scope: Locator): Promise<PillReading[]> {
  return scope.locator(".status-pill").evaluateAll((pills) => {
    type Rgba = [number, number, number, number];
    const probe = document.createElement("canvas").getContext("2d")!;
    // Computed colours come in several notations; the canvas reads them all.
    const parse = (css: string): Rgba => {
      probe.clearRect(0, 0, 1, 1);
      probe.fillStyle = css;
      probe.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = probe.getImageData(0, 0, 1, 1).data;
      return [r!, g!, b!, a! / 255];
    };
    const over = (top: Rgba, below: Rgba): Rgba => {
      const a = top[3];
      return [
        top[0] * a + below[0] * (1 - a),
        top[1] * a + below[1] * (1 - a),
        top[2] * a + below[2] * (1 - a),
        1,
      ];
    };
    // The opaque colour an element's background shows: its own laid over its ancestors'.
    const backdrop = (element: Element | null): Rgba => {
      if (element === null) return [255, 255, 255, 1];
      const own = parse(getComputedStyle(element).backgroundColor);
      return own[3] === 1 ? own : over(own, backdrop(element.parentElement));
    };
    const luminance = ([r, g, b]: Rgba) => {
      const channel = (value: number) => {
        const c = value / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const contrast = (a: Rgba, b: Rgba) => {
      const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (high! + 0.05) / (low! + 0.05);
    };
    return pills.map((pill) => {
      const row = backdrop(pill.parentElement);
      const fill = backdrop(pill);
      const text = over(parse(getComputedStyle(pill).color), fill);
      return {
        label: pill.textContent ?? "",
        text: contrast(text, fill),
        pill: contrast(fill, row),
      };
    });
  });
}
