import type { Browser, Locator, Page } from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { SplashPage } from "./splash";

/** An invoice row as read from the screen. */
export interface InvoiceRowText {
  number: string;
  badge: string;
  tint: string;
  detail: string;
  amount: string;
  href: string;
}

async function readInvoiceRows(scope: Locator): Promise<InvoiceRowText[]> {
  return scope.locator(".invoice-row").evaluateAll((rows) =>
    rows.map((row) => {
      const text = (selector: string) =>
        row.querySelector(selector)?.textContent ?? "";
      return {
        number: text(".invoice-row__number"),
        badge: text(".status-pill"),
        tint: row.getAttribute("data-status") ?? "",
        detail: text(".invoice-row__detail"),
        amount: text(".invoice-row__amount"),
        href: row.getAttribute("href") ?? "",
      };
    }),
  );
}

/** Signs a new window in and dismisses the splash. */
async function signedIn(browser: Browser, brindle: Brindle): Promise<Page> {
  const page = await openBrindle(browser, brindle);
  await new SplashPage(page).dismiss();
  return page;
}

/** The Invoices tab at /invoices. */
export class InvoiceListPage {
  readonly figures: Locator;
  readonly emptyState: Locator;
  readonly allInvoicesLink: Locator;
  readonly newInvoiceButton: Locator;

  constructor(readonly page: Page) {
    this.figures = page.locator(".invoices-header__figure");
    this.emptyState = page.locator(".invoices-empty");
    this.allInvoicesLink = page.getByRole("link", {
      name: /^View all invoices/,
    });
    this.newInvoiceButton = page.getByRole("link", { name: "New invoice" });
  }

  static async open(
    browser: Browser,
    brindle: Brindle,
  ): Promise<InvoiceListPage> {
    const list = new InvoiceListPage(await signedIn(browser, brindle));
    await list.goto(brindle);
    return list;
  }

  async goto(brindle: Brindle): Promise<void> {
    await this.page.goto(brindle.origin + "/invoices");
    await this.total.filter({ hasText: /total$/ }).waitFor();
  }

  get total(): Locator {
    return this.allInvoicesLink.locator(".history-link__total");
  }

  rows(): Promise<InvoiceRowText[]> {
    return readInvoiceRows(this.page.locator(".invoices-screen__body"));
  }
}

/** The invoice history at /invoices/history. */
export class InvoiceHistoryPage {
  readonly filtersToggle: Locator;
  readonly filterCount: Locator;
  readonly client: Locator;
  readonly from: Locator;
  readonly to: Locator;
  readonly status: Locator;
  readonly clearFilters: Locator;
  readonly countLine: Locator;
  readonly emptyState: Locator;
  readonly loadMore: Locator;

  constructor(readonly page: Page) {
    this.filtersToggle = page.getByRole("button", {
      name: "Filters",
      exact: true,
    });
    this.filterCount = this.filtersToggle.locator(".log-history-header__count");
    this.client = page.getByLabel("Client", { exact: true });
    this.from = page.getByLabel("From", { exact: true });
    this.to = page.getByLabel("To", { exact: true });
    this.status = page.getByLabel("Status", { exact: true });
    this.clearFilters = page.getByRole("button", { name: "Clear all filters" });
    this.countLine = page.locator(".log-history-count");
    this.emptyState = page.locator(".log-history-empty");
    this.loadMore = page.getByRole("button", { name: /^Load more/ });
  }

  static async open(
    browser: Browser,
    brindle: Brindle,
  ): Promise<InvoiceHistoryPage> {
    const history = new InvoiceHistoryPage(await signedIn(browser, brindle));
    await history.page.goto(brindle.origin + "/invoices/history");
    await history.countLine.waitFor();
    return history;
  }

  async openFilters(): Promise<void> {
    await this.filtersToggle.click();
    await this.status.waitFor();
  }

  /** Waits until the count line reads `line`, then answers the rows' numbers. */
  async numbersOnceCounted(line: string): Promise<string[]> {
    await this.countLine.filter({ hasText: new RegExp(`^${line}$`) }).waitFor();
    return (await this.rows()).map((row) => row.number);
  }

  rows(): Promise<InvoiceRowText[]> {
    return readInvoiceRows(this.page.locator(".invoice-history-screen"));
  }
}

/** The new-invoice form at /invoices/new. */
export class NewInvoicePage {
  readonly client: Locator;
  readonly number: Locator;
  readonly issued: Locator;
  readonly due: Locator;
  readonly notes: Locator;
  readonly total: Locator;
  readonly create: Locator;
  readonly error: Locator;
  readonly empty: Locator;

  constructor(readonly page: Page) {
    this.client = page.getByLabel("Client *");
    this.number = page.getByLabel("Number *");
    this.issued = page.getByLabel("Issued", { exact: true });
    this.due = page.getByLabel("Due", { exact: true });
    this.notes = page.getByRole("textbox", { name: "Notes" });
    this.total = page.locator(".new-invoice__total-amount");
    this.create = page.getByRole("button", {
      name: /^(Create Invoice|Creating…)$/,
    });
    this.error = page.locator(".form .view-error");
    this.empty = page.locator(".new-invoice__empty");
  }

  /** Opens /invoices/new, with `clientId` preselecting a client, once the number is proposed. */
  static async open(
    browser: Browser,
    brindle: Brindle,
    clientId?: string,
  ): Promise<NewInvoicePage> {
    const form = new NewInvoicePage(await signedIn(browser, brindle));
    const query = clientId === undefined ? "" : `?clientId=${clientId}`;
    await form.page.goto(brindle.origin + "/invoices/new" + query);
    await form.create.waitFor();
    return form;
  }

  /** A list's rows: "description | detail | value", with a leading ✓ when ticked. */
  async rows(title: "Time entries" | "Mileage entries"): Promise<string[]> {
    const section = this.page
      .locator(".form-section")
      .filter({ has: this.page.getByRole("heading", { name: title }) });
    return section.locator(".unbilled-row").evaluateAll((rows) =>
      rows.map((row) => {
        const text = (selector: string) =>
          row.querySelector(selector)?.textContent ?? "";
        const ticked = (row.querySelector("input") as HTMLInputElement).checked;
        return `${ticked ? "✓ " : ""}${text(".unbilled-row__description")} | ${text(".unbilled-row__detail")} | ${text(".unbilled-row__value")}`;
      }),
    );
  }

  tick(description: string): Locator {
    return this.page.getByRole("checkbox", {
      name: new RegExp(`^${description}`),
    });
  }
}
