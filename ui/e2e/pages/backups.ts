import { readFile } from "node:fs/promises";
import type { Browser, Locator, Page } from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { SplashPage } from "./splash";

/** The backup rows, on their own screen at /settings/backups. */
export class BackupsPage {
  readonly page: Page;
  readonly backUp: Locator;
  readonly restore: Locator;
  readonly fileInput: Locator;
  readonly confirmation: Locator;
  readonly holds: Locator;
  readonly confirmField: Locator;
  readonly restoreButton: Locator;
  readonly cancel: Locator;
  readonly error: Locator;
  /** The message after a restore; the page stays as it is. */
  readonly restored: Locator;
  /** The progress of the check or the restore, drawn below the rows. */
  readonly progress: Locator;

  constructor(page: Page) {
    this.page = page;
    this.backUp = page.getByRole("link", { name: /Back up to file/ });
    this.restore = page.getByRole("button", { name: /Restore from file/ });
    this.fileInput = page.getByTestId("restore-file");
    this.confirmation = page.getByRole("form", { name: "Restore from file" });
    this.holds = page.locator(".restore-confirmation__holds");
    this.confirmField = page.getByLabel("Type RESTORE to confirm");
    this.restoreButton = this.confirmation.getByRole("button", {
      name: /^(Restore|Restoring…)$/,
    });
    this.cancel = this.confirmation.getByRole("button", { name: "Cancel" });
    this.error = page.locator(".backup-rows__error");
    this.restored = page.getByRole("status").filter({
      hasText: "Your data was restored from the file.",
    });
    this.progress = page.locator(".backup-rows .job-progress");
  }

  static async open(browser: Browser, brindle: Brindle): Promise<BackupsPage> {
    const page = await openBrindle(browser, brindle);
    await new SplashPage(page).dismiss();
    const backups = new BackupsPage(page);
    await page.goto(brindle.origin + "/settings/backups");
    await backups.backUp.waitFor();
    return backups;
  }

  /** Saves a backup file; answers its suggested name and its text. */
  async saveBackup(): Promise<{ name: string; text: string; file: string }> {
    const [download] = await Promise.all([
      this.page.waitForEvent("download"),
      this.backUp.click(),
    ]);
    const file = await download.path();
    return {
      name: download.suggestedFilename(),
      text: await readFile(file, "utf8"),
      file,
    };
  }

  async chooseFile(file: string): Promise<void> {
    await this.fileInput.setInputFiles(file);
  }
}
