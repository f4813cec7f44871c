import type { Browser, Locator, Page } from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { type EntryRowText, readEntryRows } from "./entryRows";
import { SplashPage } from "./splash";

export type LogSectionName = "Unbilled" | "In Flight";

/** The Log tab's home screen at /log. */
export class LogHomePage {
  readonly page: Page;
  readonly heading: Locator;
  readonly header: Locator;
  readonly figures: Locator;
  readonly accentFigures: Locator;
  readonly emptyState: Locator;
  readonly historyFilterLink: Locator;
  readonly allEntriesLink: Locator;
  readonly logTimeButton: Locator;
  readonly logMileageButton: Locator;

  constructor(page: Page) {
    this.page = page;
    this.heading = page.getByRole("heading", { level: 1, name: "Log" });
    this.header = page.locator(".log-header");
    this.figures = this.header.locator(".log-header__figure");
    this.accentFigures = this.header.locator(".log-header__figure--accent");
    this.emptyState = page.locator(".log-empty");
    this.historyFilterLink = page.getByRole("link", {
      name: "Filter & search",
    });
    this.allEntriesLink = page.getByRole("link", {
      name: /^View all logged entries/,
    });
    this.logTimeButton = page.getByRole("link", {
      name: "Log Time",
      exact: true,
    });
    this.logMileageButton = page.getByRole("link", {
      name: "Log Mileage",
      exact: true,
    });
  }

  /** Signs a new window in, dismisses the splash and opens /log. */
  static async open(browser: Browser, brindle: Brindle): Promise<LogHomePage> {
    const page = await openBrindle(browser, brindle);
    await new SplashPage(page).dismiss();
    const log = new LogHomePage(page);
    await log.goto(brindle);
    return log;
  }

  async goto(brindle: Brindle): Promise<void> {
    await this.page.goto(brindle.origin + "/log");
    await this.logTimeButton.waitFor();
  }

  /** The toggle of a section: "Unbilled (3)", "In Flight (2)". */
  toggle(name: LogSectionName): Locator {
    return this.page.getByRole("button", { name: new RegExp(`^${name} \\(`) });
  }

  section(name: LogSectionName): Locator {
    return this.page.locator(".log-section").filter({ has: this.toggle(name) });
  }

  groupLabels(name: LogSectionName): Promise<string[]> {
    return this.section(name).locator(".log-group__label").allTextContents();
  }

  rows(name: LogSectionName): Promise<EntryRowText[]> {
    return readEntryRows(this.section(name));
  }

  /** The total on the "View all logged entries" row. */
  historyTotal(): Promise<string | null> {
    return this.allEntriesLink.locator(".history-link__total").textContent();
  }

  path(): string {
    const url = new URL(this.page.url());
    return url.pathname + url.search;
  }
}
