import type { Browser, Locator, Page } from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { SplashPage } from "./splash";

export interface ExpenseRowText {
  description: string;
  detail: string;
  amount: string;
}

function readRows(list: Locator): Promise<ExpenseRowText[]> {
  return list.locator(".expense-row").evaluateAll((rows) =>
    rows.map((row) => ({
      description:
        row.querySelector(".entry-row__description")?.textContent ?? "",
      detail: row.querySelector(".entry-row__detail")?.textContent ?? "",
      amount: row.querySelector(".entry-row__value")?.textContent ?? "",
    })),
  );
}

/** Signs a new window in and dismisses the splash. */
export async function openExpenses(
  browser: Browser,
  brindle: Brindle,
): Promise<Page> {
  const page = await openBrindle(browser, brindle);
  await new SplashPage(page).dismiss();
  await page.goto(brindle.origin + "/expenses");
  return page;
}

/** The expenses home at /expenses. */
export class ExpensesHomePage {
  readonly heading: Locator;
  readonly recentTotal: Locator;
  readonly emptyState: Locator;
  readonly addButton: Locator;
  readonly historyLink: Locator;

  constructor(readonly page: Page) {
    this.heading = page.locator("main h1");
    this.recentTotal = page.locator(".expenses-header__total");
    this.emptyState = page.locator(".expenses-empty");
    this.addButton = page.getByRole("link", { name: "Add Expense" });
    this.historyLink = page.getByRole("link", { name: "History" });
  }

  /** Each day's label with its rows. */
  groups(): Promise<{ label: string; rows: ExpenseRowText[] }[]> {
    return this.page.locator(".log-group").evaluateAll((groups) =>
      groups.map((group) => ({
        label: group.querySelector(".log-group__label")?.textContent ?? "",
        rows: Array.from(group.querySelectorAll(".expense-row")).map((row) => ({
          description:
            row.querySelector(".entry-row__description")?.textContent ?? "",
          detail: row.querySelector(".entry-row__detail")?.textContent ?? "",
          amount: row.querySelector(".entry-row__value")?.textContent ?? "",
        })),
      })),
    );
  }
}

/** The expense form at /expenses/new and /expenses/:id/edit. */
export class ExpenseFormPage {
  readonly heading: Locator;
  readonly errorBox: Locator;
  readonly date: Locator;
  readonly amount: Locator;
  readonly category: Locator;
  readonly description: Locator;
  readonly notes: Locator;
  readonly picker: Locator;
  readonly addReceipt: Locator;
  readonly thumbnail: Locator;
  readonly removeReceipt: Locator;
  readonly fullScreen: Locator;
  readonly saveButton: Locator;

  constructor(readonly page: Page) {
    this.heading = page.locator("main h1");
    this.errorBox = page.locator(".expense-form > .view-error");
    this.date = page.getByLabel("Date", { exact: true });
    this.amount = page.getByLabel("Amount *", { exact: true });
    this.category = page.getByLabel("Category *", { exact: true });
    this.description = page.getByLabel("Description *", { exact: true });
    this.notes = page.getByRole("textbox", { name: "Notes", exact: true });
    this.picker = page.locator("input[type=file]");
    this.addReceipt = page.getByRole("button", { name: "Add receipt photo" });
    this.thumbnail = page.getByRole("button", {
      name: "Show receipt full-screen",
    });
    this.removeReceipt = page.getByRole("button", { name: "Remove receipt" });
    this.fullScreen = page.getByRole("dialog", { name: "Receipt" });
    this.saveButton = page.locator(".expense-form .form__save");
  }

  async pick(name: string, mimeType: string, buffer: Buffer): Promise<void> {
    await this.picker.setInputFiles({ name, mimeType, buffer });
  }

  /** The natural size of the receipt shown. */
  receiptSize(): Promise<{ width: number; height: number }> {
    return this.thumbnail.locator("img").evaluate((image) => {
      const element = image as HTMLImageElement;
      return { width: element.naturalWidth, height: element.naturalHeight };
    });
  }
}

/** The expense history at /expenses/history. */
export class ExpenseHistoryPage {
  readonly filtersButton: Locator;
  readonly filterCount: Locator;
  readonly from: Locator;
  readonly to: Locator;
  readonly category: Locator;
  readonly clearFilters: Locator;
  readonly summary: Locator;
  readonly emptyState: Locator;
  readonly showMore: Locator;

  constructor(readonly page: Page) {
    this.filtersButton = page.getByRole("button", { name: "Filters" });
    this.filterCount = page.locator(".log-history-header__count");
    this.from = page.getByLabel("From", { exact: true });
    this.to = page.getByLabel("To", { exact: true });
    this.category = page.getByLabel("Category", { exact: true });
    this.clearFilters = page.getByRole("button", { name: "Clear filters" });
    this.summary = page.locator(".expense-history-summary");
    this.emptyState = page.locator(".log-history-empty");
    this.showMore = page.locator(".log-history-more");
  }

  rows(): Promise<ExpenseRowText[]> {
    return readRows(this.page.locator("main"));
  }
}
