import type { Locator, Page } from "playwright-core";
import type { Brindle } from "../support/brindle";

export interface AmountRowText {
  description: string;
  amount: string;
}

export interface ContactText {
  name: string;
  role: string;
  email: string;
}

/** The deletion dialog of the client form. */
export class DeleteClientDialogPart {
  readonly root: Locator;
  readonly title: Locator;
  readonly counts: Locator;
  readonly warning: Locator;
  readonly field: Locator;
  readonly deleteButton: Locator;
  readonly cancelButton: Locator;

  constructor(page: Page) {
    this.root = page.getByRole("dialog");
    this.title = this.root.getByRole("heading");
    this.counts = this.root.locator(".delete-dialog__counts li");
    this.warning = this.root.locator(".delete-dialog__warning");
    this.field = this.root.getByLabel("Type DELETE to confirm");
    this.deleteButton = this.root.getByRole("button", {
      name: "Delete Everything",
    });
    this.cancelButton = this.root.getByRole("button", { name: "Cancel" });
  }

  fieldHasFocus(): Promise<boolean> {
    return this.field.evaluate((field) => field === document.activeElement);
  }
}

/** The client form at /clients/new and /clients/:id/edit. */
export class ClientFormPage {
  readonly page: Page;
  readonly heading: Locator;
  readonly backLink: Locator;
  readonly deleteButton: Locator;
  readonly errorBox: Locator;
  readonly saveButton: Locator;
  readonly name: Locator;
  readonly defaultLineItem: Locator;
  readonly phone: Locator;
  readonly addContact: Locator;
  readonly addRate: Locator;
  readonly addItem: Locator;
  readonly frequency: Locator;
  readonly day: Locator;
  readonly startMonth: Locator;
  readonly dayOfMonth: Locator;
  readonly upcoming: Locator;
  readonly line1: Locator;
  readonly line2: Locator;
  readonly town: Locator;
  readonly county: Locator;
  readonly postcode: Locator;
  readonly country: Locator;
  readonly notes: Locator;
  readonly deletion: DeleteClientDialogPart;
  /** Above the fields while typing outlived a replacement of the store. */
  readonly replacedNotice: Locator;

  constructor(page: Page) {
    this.page = page;
    this.heading = page.locator("main h1");
    this.backLink = page.getByRole("link", { name: "Back to Clients" });
    this.deleteButton = page.getByRole("button", { name: "Delete client" });
    this.errorBox = page.locator(".client-form > .view-error");
    this.replacedNotice = page.locator(".client-form > .form-notice");
    this.saveButton = page.locator(".client-form__save");
    this.name = page.getByLabel("Name *", { exact: true });
    this.defaultLineItem = page.getByLabel("Default Line Item", {
      exact: true,
    });
    this.phone = page.getByLabel("Phone", { exact: true });
    this.addContact = page.getByRole("button", { name: "+ Add contact" });
    this.addRate = page.getByRole("button", { name: "+ Add rate" });
    this.addItem = page.getByRole("button", {
      name: "+ Add chargeable item",
    });
    this.frequency = page.getByLabel("Frequency", { exact: true });
    this.day = page.getByLabel("Day", { exact: true });
    this.startMonth = page.getByLabel("Start month", { exact: true });
    this.dayOfMonth = page.getByLabel("Day of month", { exact: true });
    this.upcoming = page.locator(".client-upcoming");
    this.line1 = page.getByLabel("Line 1", { exact: true });
    this.line2 = page.getByLabel("Line 2", { exact: true });
    this.town = page.getByLabel("Town", { exact: true });
    this.county = page.getByLabel("County", { exact: true });
    this.postcode = page.getByLabel("Postcode", { exact: true });
    this.country = page.getByLabel("Country", { exact: true });
    this.notes = page.getByRole("textbox", { name: "Notes", exact: true });
    this.deletion = new DeleteClientDialogPart(page);
  }

  /** Opens a form path in this page and waits for the form. */
  static async open(
    page: Page,
    brindle: Brindle,
    path: string,
  ): Promise<ClientFormPage> {
    await page.goto(brindle.origin + path);
    const form = new ClientFormPage(page);
    await form.loaded();
    return form;
  }

  /** Waits until the form has loaded and passed its lease gate. */
  async loaded(): Promise<void> {
    await this.name.waitFor();
  }

  section(title: string): Locator {
    return this.page.getByRole("region", { name: title, exact: true });
  }

  rateField(index: number, part: "description" | "amount"): Locator {
    return this.page
      .getByLabel(part === "description" ? "Rate description" : "Rate amount")
      .nth(index);
  }

  itemField(index: number, part: "description" | "amount"): Locator {
    return this.page
      .getByLabel(part === "description" ? "Item description" : "Item amount")
      .nth(index);
  }

  contactField(index: number, part: "name" | "role" | "email"): Locator {
    const label = {
      name: "Contact name",
      role: "Contact role",
      email: "Contact e-mail",
    }[part];
    return this.page.getByLabel(label, { exact: true }).nth(index);
  }

  rates(): Promise<AmountRowText[]> {
    return readAmountRows(this.section("Rates"));
  }

  items(): Promise<AmountRowText[]> {
    return readAmountRows(this.section("Chargeable items"));
  }

  contacts(): Promise<ContactText[]> {
    return this.section("Contacts")
      .locator(".client-contact")
      .evaluateAll((rows) =>
        rows.map((row) => {
          const value = (label: string) =>
            row.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)
              ?.value ?? "";
          return {
            name: value("Contact name"),
            role: value("Contact role"),
            email: value("Contact e-mail"),
          };
        }),
      );
  }

  /** The preview dates as shown, waiting for the box to show them. */
  async upcomingDates(): Promise<string[]> {
    await this.upcoming.locator(".client-upcoming__date").first().waitFor();
    return this.upcoming.locator(".client-upcoming__date").allTextContents();
  }

  /** The label of the chosen option of a select. */
  chosen(select: Locator): Promise<string> {
    return select.evaluate(
      (element) =>
        (element as HTMLSelectElement).selectedOptions[0]?.textContent ?? "",
    );
  }

  /** Saves and waits until the form has gone back to the list. */
  async saveAndLeave(): Promise<void> {
    await this.saveButton.click();
    await this.page.waitForURL((url) => url.pathname === "/clients");
  }

  /** Saves and waits for the red box to show `message`; the form stays. */
  async saveExpectingError(message: string): Promise<void> {
    await this.saveButton.click();
    await this.errorBox.filter({ hasText: message }).waitFor();
  }

  path(): string {
    return new URL(this.page.url()).pathname;
  }
}

function readAmountRows(section: Locator): Promise<AmountRowText[]> {
  return section.locator(".client-amount").evaluateAll((rows) =>
    rows.map((row) => {
      const inputs = row.querySelectorAll("input");
      return {
        description: inputs[0]?.value ?? "",
        amount: inputs[1]?.value ?? "",
      };
    }),
  );
}
