import type {
  Browser,
  BrowserContextOptions,
  Locator,
  Page,
} from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { SplashPage } from "./splash";

/** The Audit Log at /settings/audit. */
export class AuditLogPage {
  readonly page: Page;
  readonly heading: Locator;
  readonly count: Locator;
  readonly rows: Locator;
  readonly loadMore: Locator;
  readonly state: Locator;

  constructor(page: Page) {
    this.page = page;
    this.heading = page.getByRole("heading", { level: 1, name: "Audit Log" });
    this.count = page.getByTestId("audit-count");
    this.rows = page.locator(".audit-event");
    this.loadMore = page.getByRole("button", {
      name: /^(Load more|Loading…)$/,
    });
    this.state = page.locator(".audit-log__state");
  }

  /** Signs a new window in, dismisses the splash and opens /settings/audit. */
  static async open(
    browser: Browser,
    brindle: Brindle,
    context?: BrowserContextOptions,
  ): Promise<AuditLogPage> {
    const page = await openBrindle(browser, brindle, { context });
    await new SplashPage(page).dismiss();
    const audit = new AuditLogPage(page);
    await page.goto(brindle.origin + "/settings/audit");
    await audit.heading.waitFor();
    return audit;
  }

  row(label: string): Locator {
    return this.rows.filter({
      has: this.page.locator(".audit-event__label", { hasText: label }),
    });
  }

  /** The [key, value] pairs of one group of an open row. */
  async group(
    row: Locator,
    group: "headline" | "technical",
  ): Promise<string[][]> {
    return row
      .locator(`[data-group="${group}"] .audit-details__row`)
      .evaluateAll((items) =>
        items.map((item) => [
          item.querySelector("dt")?.textContent ?? "",
          item.querySelector("dd")?.textContent ?? "",
        ]),
      );
  }

  summary(row: Locator): Promise<string[]> {
    return row.locator(".audit-details__pair").allTextContents();
  }

  /** The computed colour of a row's dot. */
  dotColour(row: Locator): Promise<string> {
    return row
      .locator(".audit-dot")
      .evaluate((dot) => getComputedStyle(dot).backgroundColor);
  }
}
