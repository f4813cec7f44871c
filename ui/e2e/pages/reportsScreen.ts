import type { Browser, Locator, Page } from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { SplashPage } from "./splash";

/** Signs a new window in (downloads accepted), dismisses the splash and opens /reports. */
export async function openReports(
  browser: Browser,
  brindle: Brindle,
  query = "",
): Promise<Page> {
  const page = await openBrindle(browser, brindle, {
    context: { acceptDownloads: true },
  });
  await new SplashPage(page).dismiss();
  await page.goto(brindle.origin + "/reports" + query);
  return page;
}

/** The reports screen at /reports. */
export class ReportsPage {
  readonly yearPicker: Locator;
  readonly income: Locator;
  readonly billing: Locator;
  readonly invoiceDetail: Locator;
  readonly billingDetail: Locator;
  readonly tax: Locator;
  readonly sa103: Locator;
  readonly quarterly: Locator;

  constructor(readonly page: Page) {
    this.yearPicker = page.getByRole("combobox", { name: "Financial year" });
    this.income = page.locator("#section-income");
    this.billing = page.locator("#section-log");
    this.invoiceDetail = page.locator("#section-invoiceList");
    this.billingDetail = page.locator("#section-entryList");
    this.tax = page.locator("#section-tax");
    this.sa103 = page.locator("#section-sa103");
    this.quarterly = page.locator("#section-quarterly");
  }

  /** Opens a closed section by its header button. */
  async open(section: Locator): Promise<void> {
    const toggle = section.locator(".report-section__toggle");
    if ((await toggle.getAttribute("aria-expanded")) !== "true")
      await toggle.click();
  }

  /** The options of the year picker, newest first. */
  yearOptions(): Promise<string[]> {
    return this.yearPicker
      .locator("option")
      .evaluateAll((options) => options.map((o) => o.textContent ?? ""));
  }

  /** The label–value lines of the Tax Period Summary. */
  taxLines(): Promise<Record<string, string>> {
    return this.tax
      .locator(".report-lines__line")
      .evaluateAll((lines) =>
        Object.fromEntries(
          lines.map((line) => [
            line.querySelector("dt")?.textContent ?? "",
            line.querySelector("dd")?.textContent ?? "",
          ]),
        ),
      );
  }

  /** The Quarterly updates table's column headings, one per quarter, as text. */
  quarterHeadings(): Promise<string[]> {
    return this.quarterly
      .locator("thead th.quarterly-quarter")
      .evaluateAll((cells) =>
        cells.map((cell) =>
          Array.from(cell.children)
            .map((part) => part.textContent ?? "")
            .join(" | "),
        ),
      );
  }

  /** The figures of one line of the Quarterly updates table (by its API field), a cell per quarter. */
  quarterFigures(field: string): Promise<string[]> {
    return this.quarterly
      .locator("tbody tr", {
        has: this.page.locator("code", { hasText: new RegExp(`^${field}$`) }),
      })
      .locator("td")
      .allTextContents();
  }

  button(section: Locator, name: string | RegExp): Locator {
    return section.getByRole("button", { name });
  }
}
