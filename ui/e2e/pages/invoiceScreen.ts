import type { Browser, Locator, Page } from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { SplashPage } from "./splash";

/** The invoice screen at /invoices/:id, with its sheets. */
export class InvoiceScreenPage {
  readonly page: Page;
  readonly title: Locator;
  readonly badge: Locator;
  readonly help: Locator;
  readonly errorBanner: Locator;
  readonly successBanner: Locator;
  readonly noticeBanner: Locator;
  readonly overdueStrip: Locator;
  readonly actions: Locator;
  readonly sheet: Locator;
  readonly sheetError: Locator;
  readonly emailButton: Locator;
  readonly printLink: Locator;

  constructor(page: Page) {
    this.page = page;
    this.title = page.locator(".invoice-header__title");
    this.badge = page.locator(".invoice-header .status-pill");
    this.help = page.locator(".invoice-header__help");
    this.errorBanner = page.locator(".invoice-banner--error");
    this.successBanner = page.locator(".invoice-banner--success");
    this.noticeBanner = page.locator(".invoice-banner--notice");
    this.overdueStrip = page.locator(".invoice-overdue");
    this.actions = page.locator(".invoice-actions");
    this.sheet = page.locator("dialog.invoice-sheet[open]");
    this.sheetError = this.sheet.locator(".invoice-sheet__error");
    this.emailButton = page.getByRole("button", { name: "Email invoice" });
    this.printLink = page.getByRole("link", { name: "Print invoice" });
  }

  /** Signs a new window in, dismisses the splash and opens the invoice. */
  static async open(
    browser: Browser,
    brindle: Brindle,
    id: string,
  ): Promise<InvoiceScreenPage> {
    const page = await openBrindle(browser, brindle);
    await new SplashPage(page).dismiss();
    await page.goto(`${brindle.origin}/invoices/${id}`);
    const screen = new InvoiceScreenPage(page);
    await screen.title.waitFor();
    return screen;
  }

  button(name: string): Locator {
    return this.page.getByRole("button", { name, exact: true });
  }

  /** The rows of a section's card as their texts, one per row. */
  async section(title: string): Promise<string[]> {
    const card = this.page.getByRole("region", { name: title, exact: true });
    let rows = card.locator(".invoice-row, .invoice-item, .invoice-email");
    if ((await rows.count()) === 0) rows = card.locator(".invoice-card");
    return (await rows.allInnerTexts()).map((text) =>
      text.trim().replace(/\s*\n+\s*/g, " | "),
    );
  }

  /** A recipient group of the "Send Invoice" sheet by its caption ("To", "CC", "BCC"). */
  emailGroup(caption: string): Locator {
    return this.sheet.locator(".email-group", {
      has: this.page.locator("legend", { hasText: new RegExp(`^${caption}$`) }),
    });
  }

  /** The rows of a recipient group: their texts and whether each is ticked. */
  async emailRows(caption: string): Promise<string[]> {
    const rows = this.emailGroup(caption).locator(".email-group__row");
    const texts: string[] = [];
    for (const row of await rows.all()) {
      const ticked = await row.locator("input").isChecked();
      const text = (await row.innerText()).replace(/\s+/g, " ").trim();
      texts.push(`${ticked ? "[x]" : "[ ]"} ${text}`);
    }
    return texts;
  }

  /** Types an address into a group's field and adds it with Enter or "Add". */
  async typeAddress(caption: string, text: string, via: "Enter" | "Add") {
    const field = this.emailGroup(caption).getByPlaceholder(
      "Other email address",
    );
    await field.fill(text);
    if (via === "Enter") await field.press("Enter");
    else
      await this.emailGroup(caption)
        .getByRole("button", { name: `Add ${caption} address` })
        .click();
  }

  /** Waits for the badge to read `status`. */
  async waitForBadge(status: string): Promise<void> {
    await this.page
      .locator(".invoice-header .status-pill", { hasText: status })
      .waitFor();
  }
}
