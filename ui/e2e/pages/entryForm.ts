import type { Browser, Locator, Page } from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { SplashPage } from "./splash";

/** What the form's fields hold, read from the page. */
export interface EntryFieldValues {
  date: string;
  /** The chosen option's label. */
  client: string;
  /** The chosen rate's label, or null when the form shows no "Rate *" row. */
  rate: string | null;
  description: string;
  hours: string | null;
  minutes: string | null;
  miles: string | null;
  notes: string;
}

export interface ChargeText {
  description: string;
  amount: string;
  ticked: boolean;
}

/** The time and mileage entry form at /log/new and /log/:type/:id/edit. */
export class EntryFormPage {
  readonly page: Page;
  readonly heading: Locator;
  readonly backLink: Locator;
  readonly deleteButton: Locator;
  readonly billedNotice: Locator;
  readonly viewInvoiceButton: Locator;
  readonly errorBox: Locator;
  readonly saveButton: Locator;
  readonly fields: Locator;
  readonly date: Locator;
  readonly client: Locator;
  readonly rate: Locator;
  readonly description: Locator;
  readonly hours: Locator;
  readonly minutes: Locator;
  readonly miles: Locator;
  readonly charges: Locator;
  readonly notes: Locator;

  constructor(page: Page) {
    this.page = page;
    this.heading = page.locator("main h1");
    this.backLink = page.getByRole("link", { name: "Back to Log" });
    this.deleteButton = page.getByRole("button", { name: "Delete entry" });
    this.billedNotice = page.locator(".entry-billed__text");
    this.viewInvoiceButton = page.getByRole("button", {
      name: "View invoice",
    });
    this.errorBox = page.locator(".entry-form > .view-error");
    this.saveButton = page.locator(".entry-form__save");
    this.fields = page.locator(".entry-form__fields");
    this.date = page.getByLabel("Date", { exact: true });
    this.client = page.getByLabel("Client *", { exact: true });
    this.rate = page.getByLabel("Rate *", { exact: true });
    this.description = page.getByLabel("Description *", { exact: true });
    this.hours = page.getByLabel("Hours", { exact: true });
    this.minutes = page.getByLabel("Minutes", { exact: true });
    this.miles = page.getByLabel("Miles *", { exact: true });
    this.charges = page.getByRole("region", { name: "Additional charges" });
    this.notes = page.getByRole("textbox", { name: "Notes", exact: true });
  }

  /** Signs a new window in, dismisses the splash and opens the form at `path`. */
  static async open(
    browser: Browser,
    brindle: Brindle,
    path: string,
  ): Promise<EntryFormPage> {
    const page = await openBrindle(browser, brindle);
    await new SplashPage(page).dismiss();
    const form = new EntryFormPage(page);
    await form.goto(brindle, path);
    return form;
  }

  async goto(brindle: Brindle, path: string): Promise<void> {
    await this.page.goto(brindle.origin + path);
    await this.loaded();
  }

  /** Waits until the form's fields are shown. */
  async loaded(): Promise<void> {
    await this.fields.waitFor();
  }

  /** Picks the charge whose description is `description`. */
  charge(description: string): Locator {
    return this.charges.getByRole("checkbox", { name: description });
  }

  readCharges(): Promise<ChargeText[]> {
    return this.charges.locator(".entry-charge").evaluateAll((rows) =>
      rows.map((row) => ({
        description:
          row.querySelector(".entry-charge__description")?.textContent ?? "",
        amount: row.querySelector(".entry-charge__amount")?.textContent ?? "",
        ticked: row.querySelector("input")?.checked ?? false,
      })),
    );
  }

  /** The labels of a select's options, in order. */
  options(select: Locator): Promise<string[]> {
    return select.locator("option").allTextContents();
  }

  /** The label of the chosen option of a select. */
  chosen(select: Locator): Promise<string> {
    return select.evaluate(
      (element) =>
        (element as HTMLSelectElement).selectedOptions[0]?.textContent ?? "",
    );
  }

  async values(): Promise<EntryFieldValues> {
    const valueOf = async (field: Locator) =>
      (await field.count()) === 0 ? null : field.inputValue();
    return {
      date: await this.date.inputValue(),
      client: await this.chosen(this.client),
      rate:
        (await this.rate.count()) === 0 ? null : await this.chosen(this.rate),
      description: await this.description.inputValue(),
      hours: await valueOf(this.hours),
      minutes: await valueOf(this.minutes),
      miles: await valueOf(this.miles),
      notes: await this.notes.inputValue(),
    };
  }

  /** Whether each control of the form is disabled, in page order. */
  disabledControls(): Promise<boolean[]> {
    return this.fields
      .locator("input, select, textarea")
      .evaluateAll((controls) =>
        controls.map((control) => control.matches(":disabled")),
      );
  }

  /** Saves and waits until the form has gone back to the log. */
  async saveAndLeave(): Promise<void> {
    await this.saveButton.click();
    await this.page.waitForURL((url) => url.pathname === "/log");
  }

  /** Saves and waits for the red box to show `message`; the form stays. */
  async saveExpectingError(message: string): Promise<void> {
    await this.saveButton.click();
    await this.errorBox.filter({ hasText: message }).waitFor();
  }

  path(): string {
    const url = new URL(this.page.url());
    return url.pathname + url.search;
  }
}
