import { readFile } from "node:fs/promises";
import type { Download, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { SplashPage } from "./pages/splash";
import type { Brindle } from "./support/brindle";
import { openBrindle } from "./support/browser";
import { useSession } from "./support/session";
import { StoreDocument } from "./support/storeDocument";

const session = useSession();
const { withBrindle } = session;

const headers = {
  clients:
    "Name,Contact Name,Email,Phone,Address Line 1,Address Line 2,Town,County,Postcode,Country," +
    "Rate 1 Description,Rate 1 (£),Rate 2 Description,Rate 2 (£),Notes",
  timeEntries: "Date,Client,Description,Hours,Rate (£),Notes",
  mileageEntries: "Date,Client,Description,Miles,Notes",
  expenses: "Date,Amount (£),Category,Description,Notes",
};

interface Saved {
  name: string;
  text: string;
  /** The place of the file among the downloads the page asked for. */
  order: number;
}

/**
 * Collects the page's downloads: each file's name, its text and when the page
 * asked for it. Chromium reports a download when its answer arrives, which on
 * a busy machine can be after the page has asked for the next file, so the
 * order is taken from the page's own links as they are followed.
 */
async function collectDownloads(page: Page): Promise<Saved[]> {
  await page.evaluate(() => {
    const asked: string[] = [];
    const follow = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
      asked.push(this.href);
      follow.call(this);
    };
    Object.assign(window, { askedDownloads: asked });
  });
  const saved: Saved[] = [];
  page.on("download", (download: Download) => {
    void download.path().then(async (file) => {
      const asked = await page.evaluate(
        () =>
          (window as unknown as { askedDownloads: string[] }).askedDownloads,
      );
      saved.push({
        name: download.suggestedFilename(),
        text: await readFile(file, "utf8"),
        order: asked.lastIndexOf(download.url()),
      });
    });
  });
  return saved;
}

async function waitForFiles(saved: Saved[], count: number): Promise<Saved[]> {
  for (let i = 0; i < 200 && saved.length < count; i++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  expect(saved).toHaveLength(count);
  expect(saved.map((file) => file.order)).not.toContain(-1);
  return [...saved].sort((a, b) => a.order - b.order);
}

/** Signs a new window in at the Settings screen and dismisses the splash. */
async function openSettings(
  brindle: Brindle,
  acceptDownloads = true,
): Promise<Page> {
  const page = await openBrindle(session.browser, brindle, {
    path: "/settings",
    context: { acceptDownloads },
  });
  await new SplashPage(page).dismiss();
  return page;
}

function dataRow(page: Page, name: string) {
  return page.getByRole("button", { name, exact: true });
}

describe("CSV export", () => {
  it("Export Data (CSV) saves the four files one after another, each with its header and rows", async () => {
    const store = new StoreDocument()
      .client("c-acme", "Acme, Ltd", [6000])
      .time({
        id: "t-1",
        clientId: "c-acme",
        day: "2025-03-06",
        minutes: 90,
        description: 'Design "phase 1"',
      })
      .mileage({
        id: "m-1",
        clientId: "c-acme",
        day: "2025-03-07",
        miles: 12,
        description: "Site visit",
      });
    await withBrindle({ store: store.build() }, async (brindle) => {
      const page = await openSettings(brindle);
      const saved = await collectDownloads(page);
      const exportRow = dataRow(page, "Export Data (CSV)");
      await exportRow.click();
      await dataRow(page, "Exporting…").waitFor();
      await exportRow.waitFor();

      const files = await waitForFiles(saved, 4);
      expect(files.map((file) => file.name)).toEqual([
        "clients.csv",
        "time-entries.csv",
        "mileage-entries.csv",
        "expenses.csv",
      ]);
      const [clients, time, mileage, expenses] = files.map((file) =>
        file.text.split("\n"),
      );
      expect(clients).toEqual([
        headers.clients,
        '"Acme, Ltd",,,,,,,,,United Kingdom,Standard,60.00,,,',
      ]);
      expect(time).toEqual([
        headers.timeEntries,
        '2025-03-06,"Acme, Ltd","Design ""phase 1""",1.50,,',
      ]);
      expect(mileage).toEqual([
        headers.mileageEntries,
        '2025-03-07,"Acme, Ltd",Site visit,12,',
      ]);
      expect(expenses).toEqual([headers.expenses]);
    });
  });

  it("Download CSV Templates saves the four header-only templates", async () => {
    await withBrindle({}, async (brindle) => {
      const page = await openSettings(brindle);
      const saved = await collectDownloads(page);
      await dataRow(page, "Download CSV Templates").click();
      const files = await waitForFiles(saved, 4);
      expect(files.map(({ name, text }) => [name, text])).toEqual([
        ["clients-template.csv", headers.clients],
        ["time-entries-template.csv", headers.timeEntries],
        ["mileage-entries-template.csv", headers.mileageEntries],
        ["expenses-template.csv", headers.expenses],
      ]);
    });
  });

  it("shows why an export failed and keeps the row usable", async () => {
    await withBrindle({}, async (brindle) => {
      const page = await openSettings(brindle, false);
      await page.route("**/api/exports/csv", (route) =>
        route.fulfill({
          status: 503,
          contentType: "application/json",
          body: JSON.stringify({
            error: {
              code: "store_unavailable",
              message: "Brindle could not open its data.",
            },
          }),
        }),
      );
      await dataRow(page, "Export Data (CSV)").click();
      await page.getByText("Brindle could not open its data.").waitFor();
      expect(await dataRow(page, "Export Data (CSV)").isEnabled()).toBe(true);
    });
  });
});
