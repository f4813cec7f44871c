import type {
  Browser,
  BrowserContextOptions,
  Locator,
  Page,
} from "playwright-core";
import type { Brindle } from "../support/brindle";
import { openBrindle } from "../support/browser";
import { SplashPage } from "./splash";

/** The Import Data screen at /settings/import. */
export class ImportScreenPage {
  readonly heading: Locator;
  readonly note: Locator;
  readonly columns: Locator;
  readonly footnote: Locator;
  readonly fileArea: Locator;
  readonly chooser: Locator;
  readonly result: Locator;
  readonly summary: Locator;
  readonly errorsCard: Locator;
  readonly viewAll: Locator;
  readonly previewTable: Locator;
  readonly importButton: Locator;
  readonly dialog: Locator;

  constructor(readonly page: Page) {
    this.heading = page.locator("main h1");
    this.note = page.locator(".import-kinds__note");
    this.columns = page.locator(".import-columns__column");
    this.footnote = page.locator(".import-columns__footnote");
    this.fileArea = page.locator(".import-file");
    this.chooser = page.locator("input[type=file]");
    this.result = page.locator(".import-result");
    this.summary = page.locator(".import-summary");
    this.errorsCard = page.locator(".import-errors");
    this.viewAll = page.getByRole("button", { name: "View all" });
    this.previewTable = page.locator(".import-preview__table");
    this.importButton = page.locator(".import-bar__button");
    this.dialog = page.locator("dialog.import-dialog");
  }

  static async open(
    browser: Browser,
    brindle: Brindle,
    context?: BrowserContextOptions,
  ): Promise<ImportScreenPage> {
    const page = await openBrindle(browser, brindle, { context });
    await new SplashPage(page).dismiss();
    await page.goto(brindle.origin + "/settings/import");
    const screen = new ImportScreenPage(page);
    await screen.columns.first().waitFor();
    return screen;
  }

  async chooseKind(name: string): Promise<void> {
    await this.page.getByRole("radio", { name }).click();
  }

  /** Chooses a file as the file chooser would hand it over. */
  async chooseFile(name: string, content: Buffer | string): Promise<void> {
    await this.chooser.setInputFiles({
      name,
      mimeType: "text/csv",
      buffer: typeof content === "string" ? Buffer.from(content) : content,
    });
  }

  /** "Valid", "Skipped" and "Errors" with their figures. */
  async figures(): Promise<Record<string, string>> {
    await this.summary.waitFor();
    return this.summary
      .locator(".import-summary__figure")
      .evaluateAll((all) =>
        Object.fromEntries(
          all.map((figure) => [
            figure.querySelector("dt")?.textContent ?? "",
            figure.querySelector("dd")?.textContent ?? "",
          ]),
        ),
      );
  }

  /** The preview's header cells and rows. */
  preview(): Promise<string[][]> {
    return this.previewTable
      .locator("tr")
      .evaluateAll((rows) =>
        rows.map((row) =>
          Array.from(row.querySelectorAll("th, td")).map(
            (cell) => cell.textContent ?? "",
          ),
        ),
      );
  }

  columnNames(): Promise<string[]> {
    return this.columns.locator(".import-columns__name").allTextContents();
  }

  listedErrors(list: Locator): Promise<string[]> {
    return list.locator("li").allTextContents();
  }
}
