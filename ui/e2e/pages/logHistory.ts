import type {
  Browser,
  BrowserContextOptions,
  Locator,
  Page,
} from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import {
  type EntryRowText,
  type PillReading,
  readEntryRows,
  readPills,
} from "./entryRows";
import { SplashPage } from "./splash";

/** The log history at /log/history. */
export class LogHistoryPage {
  readonly page: Page;
  readonly heading: Locator;
  readonly backLink: Locator;
  readonly filtersToggle: Locator;
  /** The amber count on the filter toggle. */
  readonly filterCount: Locator;
  readonly client: Locator;
  readonly from: Locator;
  readonly to: Locator;
  readonly status: Locator;
  readonly type: Locator;
  readonly clearFilters: Locator;
  readonly countLine: Locator;
  readonly emptyState: Locator;
  readonly list: Locator;
  readonly loadMore: Locator;

  constructor(page: Page) {
    this.page = page;
    this.heading = page.getByRole("heading", { level: 1, name: "Log History" });
    this.backLink = page.getByRole("link", { name: "Back to Log" });
    this.filtersToggle = page.getByRole("button", {
      name: "Filters",
      exact: true,
    });
    this.filterCount = this.filtersToggle.locator(".log-history-header__count");
    this.client = page.getByLabel("Client", { exact: true });
    this.from = page.getByLabel("From", { exact: true });
    this.to = page.getByLabel("To", { exact: true });
    this.status = page.getByLabel("Status", { exact: true });
    this.type = page.getByLabel("Type", { exact: true });
    this.clearFilters = page.getByRole("button", { name: "Clear all filters" });
    this.countLine = page.locator(".log-history-count");
    this.emptyState = page.locator(".log-history-empty");
    this.list = page.locator(".log-history-screen .entry-list");
    this.loadMore = page.getByRole("button", { name: /^Load more/ });
  }

  /** Signs a new window in, dismisses the splash and opens /log/history. */
  static async open(
    browser: Browser,
    brindle: Brindle,
    context?: BrowserContextOptions,
  ): Promise<LogHistoryPage> {
    const page = await openBrindle(browser, brindle, { context });
    await new SplashPage(page).dismiss();
    const history = new LogHistoryPage(page);
    await page.goto(brindle.origin + "/log/history");
    await history.countLine.waitFor();
    return history;
  }

  /** Every status pill in the list, measured. */
  pills(): Promise<PillReading[]> {
    return readPills(this.list);
  }

  async openFilters(): Promise<void> {
    if ((await this.filtersToggle.getAttribute("aria-expanded")) !== "true") {
      await this.filtersToggle.click();
    }
    await this.type.waitFor();
  }

  rows(): Promise<EntryRowText[]> {
    return readEntryRows(this.list);
  }

  async descriptions(): Promise<string[]> {
    return (await this.rows()).map((row) => row.description);
  }

  /** The labels the Status select offers, in order. */
  statusOptions(): Promise<string[]> {
    return this.status.locator("option").allTextContents();
  }

  /** The label of the chosen Status. */
  chosenStatus(): Promise<string> {
    return this.status.evaluate(
      (select) =>
        (select as HTMLSelectElement).selectedOptions[0]?.textContent ?? "",
    );
  }
}
