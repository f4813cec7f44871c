import { mkdirSync } from "node:fs";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ConnectionsPage } from "./pages/connections";
import { SplashPage } from "./pages/splash";
import { type Brindle, startBrindle } from "./support/brindle";
import { launchBrowser, openBrindle } from "./support/browser";
import {
  type FakeGoogle,
  type PrivateKeyring,
  startFakeGoogle,
  startPrivateKeyring,
} from "./support/fakeGoogle";

/** Screenshots of the section go here when the variable names a folder. */
const screenshots = process.env.BRINDLE_SCREENSHOTS;

let keyring: PrivateKeyring;
let google: FakeGoogle;
let browser: Browser;
let brindle: Brindle;

beforeAll(async () => {
  keyring = await startPrivateKeyring();
  google = await startFakeGoogle();
  browser = await launchBrowser();
  brindle = await startBrindle();
  await google.control("reset");
});

afterAll(async () => {
  await brindle?.stop();
  await browser?.close();
  await google?.stop();
  await keyring?.stop();
});

interface DriveFile {
  id: string;
  name: string;
  appProperties?: Record<string, string>;
}

async function driveFiles(): Promise<DriveFile[]> {
  return (await google.control("drive/files")) as DriveFile[];
}

function row(page: Page, title: string) {
  return page
    .locator(".drive-backups__row")
    .filter({ has: page.getByText(title, { exact: false }) });
}

describe("Drive backups on the Connections screen", () => {
  it("backs up, locks, refuses a delete in place, restores after a snapshot and stays connected", async () => {
    await google.control("drive/create", {
      name: "brindle-backup-2025-03-05T14-07-09-123Z.json",
      appProperties: {
        backupNumber: "3",
        locked: "false",
        dbVersion: "9",
        description: "Before the move",
      },
      content: "{}",
      modifiedTime: "2025-03-05T14:07:09.123Z",
    });
    const page = await openBrindle(browser, brindle, {
      context: { viewport: { width: 1000, height: 900 } },
    });
    await new SplashPage(page).dismiss();
    await page.goto(`${brindle.origin}/settings/connections`);
    const screen = new ConnectionsPage(page);
    await screen.connect.click();
    await screen.disconnect.waitFor();

    await page.getByText("Drive Backups").waitFor();
    await row(page, "Backup #3").waitFor();
    expect(await row(page, "Backup #3").innerText()).toContain(
      "Before the move",
    );

    await page.getByRole("button", { name: "Back up now" }).click();
    await page.getByRole("button", { name: "Backed up!" }).waitFor();
    await row(page, "Backup #4").waitFor();
    // Newest first.
    expect(await page.locator(".drive-backups__title").allInnerTexts()).toEqual(
      [
        expect.stringContaining("Backup #4"),
        expect.stringContaining("Backup #3 (5 Mar 2025, 14:07)"),
      ],
    );

    // The lock editor counts bytes: "é" takes two.
    const older = row(page, "Backup #3");
    await older
      .getByRole("button", { name: "Lock — prevent deletion" })
      .click();
    const field = older.getByPlaceholder("Description (optional)");
    await field.fill("é".repeat(200));
    expect(new TextEncoder().encode(await field.inputValue()).length).toBe(112);
    await older.getByText("Descriptions are limited to 113 bytes").waitFor();
    // Locking with an empty description keeps the stored one.
    await field.fill("");
    await older.getByRole("button", { name: "Lock", exact: true }).click();
    await older.getByRole("button", { name: "Unlock" }).waitFor();
    expect(
      await older.getByRole("button", { name: "Delete backup" }).count(),
    ).toBe(0);
    expect(await older.innerText()).toContain("Before the move");
    const stored = (await driveFiles()).find(
      (file) => file.appProperties?.backupNumber === "3",
    )!;
    expect(stored.appProperties).toMatchObject({
      locked: "true",
      description: "Before the move",
    });

    // A refused delete keeps its question open, with the message above "Back up now".
    await google.control("fail", {
      method: "DELETE",
      status: 403,
      mode: "error",
    });
    const newer = row(page, "Backup #4");
    await newer.getByRole("button", { name: "Delete backup" }).click();
    await page.getByRole("button", { name: "Yes, delete" }).click();
    await page.getByText("Drive delete failed: 403").waitFor();
    expect(
      await page
        .getByText("Permanently delete this backup from Drive?")
        .count(),
    ).toBe(1);
    if (screenshots !== undefined) {
      mkdirSync(screenshots, { recursive: true });
      for (const theme of ["light", "dark"]) {
        await page.evaluate(
          (dark) => document.documentElement.classList.toggle("dark", dark),
          theme === "dark",
        );
        await page.screenshot({
          path: path.join(screenshots, `drive-backups-${theme}.png`),
          fullPage: true,
        });
      }
      await page.evaluate(() =>
        document.documentElement.classList.remove("dark"),
      );
    }
    await page.getByRole("button", { name: "Cancel" }).click();

    await row(page, "Backup #4")
      .getByRole("button", { name: "Restore" })
      .click();
    await page
      .getByText("This will replace all local data with this backup.")
      .waitFor();
    await page.getByRole("button", { name: "Yes, restore" }).click();
    await expect
      .poll(async () =>
        (await driveFiles()).some((file) =>
          (file.appProperties?.description ?? "").startsWith(
            "Auto: snapshot before restore of backup #4 (",
          ),
        ),
      )
      .toBe(true);
    await row(page, "Backup #5").waitFor();
    await screen.disconnect.waitFor();
    expect(await page.locator(".drive-backups__restore-error").count()).toBe(0);

    if (screenshots !== undefined) {
      const editing = row(page, "Backup #4");
      await editing
        .getByRole("button", { name: "Lock — prevent deletion" })
        .click();
      await editing
        .getByPlaceholder("Description (optional)")
        .fill("Kept for the accountant");
      for (const theme of ["light", "dark"]) {
        await page.evaluate(
          (dark) => document.documentElement.classList.toggle("dark", dark),
          theme === "dark",
        );
        await page.screenshot({
          path: path.join(screenshots, `drive-backups-rows-${theme}.png`),
          fullPage: true,
        });
      }
    }
  });
});
