import type { Browser, Locator, Page } from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { SplashPage } from "./splash";

/** What one client row shows. */
export interface ClientRowText {
  name: string;
  /** "£65.00/hr" or "2 rates". */
  rates: string;
  /** "· jo@acme.test", or null without an e-mail. */
  email: string | null;
  href: string;
}

/** The Clients tab at /clients. */
export class ClientListPage {
  readonly page: Page;
  readonly heading: Locator;
  readonly emptyState: Locator;
  readonly list: Locator;
  readonly addButton: Locator;

  constructor(page: Page) {
    this.page = page;
    this.heading = page.getByRole("heading", { level: 1, name: "Clients" });
    this.emptyState = page.locator(".client-list-empty");
    this.list = page.locator(".client-list");
    this.addButton = page.getByRole("link", { name: "New client" });
  }

  /** Signs a new window in, dismisses the splash and opens /clients. */
  static async open(
    browser: Browser,
    brindle: Brindle,
  ): Promise<ClientListPage> {
    const page = await openBrindle(browser, brindle);
    await new SplashPage(page).dismiss();
    const clients = new ClientListPage(page);
    await clients.goto(brindle);
    return clients;
  }

  /** Opens /clients and waits for its list or its empty state. */
  async goto(brindle: Brindle): Promise<void> {
    await this.page.goto(brindle.origin + "/clients");
    await this.loaded();
  }

  async loaded(): Promise<void> {
    await this.list.or(this.emptyState).waitFor();
  }

  rows(): Promise<ClientRowText[]> {
    return this.list.locator(".client-list-row").evaluateAll((rows) =>
      rows.map((row) => {
        const text = (selector: string) =>
          row.querySelector(selector)?.textContent ?? null;
        return {
          name: text(".client-list-row__name") ?? "",
          rates: text(".client-list-row__rates") ?? "",
          email: text(".client-list-row__email"),
          href: row.getAttribute("href") ?? "",
        };
      }),
    );
  }

  async names(): Promise<string[]> {
    return (await this.rows()).map((row) => row.name);
  }

  row(name: string): Locator {
    return this.list.getByRole("link").filter({
      has: this.page.locator(".client-list-row__name", { hasText: name }),
    });
  }

  path(): string {
    return new URL(this.page.url()).pathname;
  }
}
