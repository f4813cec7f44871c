import type { Locator, Page } from "playwright-core";

/** The Settings screen, with its Danger Zone dialogs. */
export class SettingsPage {
  readonly page: Page;
  readonly rate: Locator;
  readonly rateNote: Locator;
  readonly status: Locator;
  readonly detailedSwitch: Locator;
  readonly dialog: Locator;
  readonly dialogField: Locator;

  constructor(page: Page) {
    this.page = page;
    this.rate = page.getByLabel("Rate per mile");
    this.rateNote = page.getByText(/^HMRC approved rate\./);
    this.status = page.locator(".settings-status");
    this.detailedSwitch = page.getByRole("switch", {
      name: "Detailed entry status",
    });
    this.dialog = page.locator("dialog[open]");
    this.dialogField = this.dialog.getByRole("textbox");
  }

  sectionTitles(): Promise<string[]> {
    return this.page.locator(".settings-section__title").allTextContents();
  }

  row(name: string): Locator {
    return this.page.locator(".settings-row", { hasText: name });
  }

  theme(label: "System" | "Light" | "Dark"): Locator {
    return this.page.getByRole("radio", { name: label, exact: true });
  }

  dialogButton(name: string): Locator {
    return this.dialog.getByRole("button", { name, exact: true });
  }

  async setRate(text: string): Promise<void> {
    await this.rate.fill(text);
    await this.rate.blur();
  }

  isDark(): Promise<boolean> {
    return this.page.evaluate(() =>
      document.documentElement.classList.contains("dark"),
    );
  }
}

/** The company profile form. */
export class CompanyProfilePage {
  readonly page: Page;
  readonly save: Locator;
  readonly saved: Locator;
  readonly error: Locator;
  readonly logoPicker: Locator;
  readonly logoPreview: Locator;
  readonly removeLogo: Locator;
  readonly startDay: Locator;
  readonly startMonth: Locator;

  constructor(page: Page) {
    this.page = page;
    this.save = page.getByRole("button", { name: /^(Save Changes|Saving…)$/ });
    this.saved = page.locator(".company-profile__saved");
    this.error = page.locator(".company-profile .view-error");
    this.logoPicker = page.getByTestId("logo-picker");
    this.logoPreview = page.locator(".company-logo__image");
    this.removeLogo = page.getByRole("button", { name: "Remove logo" });
    this.startDay = page.getByLabel("Start day");
    this.startMonth = page.getByLabel("Start month");
  }

  field(label: string): Locator {
    return this.page.getByLabel(label, { exact: true });
  }
}
