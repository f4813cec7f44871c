import { writeFile } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { BackupsPage } from "./pages/backups";
import { ClientFormPage } from "./pages/clientForm";
import { SplashPage } from "./pages/splash";
import type { Brindle } from "./support/brindle";
import { openBrindle } from "./support/browser";
import { useSession } from "./support/session";
import { StoreDocument } from "./support/storeDocument";

const session = useSession();

const before = new StoreDocument().client("c-acme", "Acme Ltd", [5000]).build();
const backup = new StoreDocument()
  .client("c-acme", "Acme Restored", [6000])
  .client("c-bee", "Bee & Co", [4000])
  .build();

/** Has `backup` checked on the Backups screen, up to the question before restoring it. */
async function chooseBackup(
  backups: BackupsPage,
  brindle: Brindle,
): Promise<void> {
  const file = path.join(brindle.dataDir, "backup.json");
  await writeFile(file, JSON.stringify(backup));
  await backups.chooseFile(file);
  await backups.confirmField.fill("RESTORE");
}

/** A second tab of `page`'s window at the client form of c-acme. */
async function clientFormTab(
  page: Page,
  brindle: Brindle,
): Promise<ClientFormPage> {
  const tab = await page.context().newPage();
  await tab.goto(brindle.origin + "/clients/c-acme/edit");
  await new SplashPage(tab).dismiss();
  const form = new ClientFormPage(tab);
  await form.loaded();
  return form;
}

describe("a restore made in another window", () => {
  it("leaves typing in place with a notice, and shows an untouched form the new data, without a reload", async () => {
    await session.withBrindle({ store: before }, async (brindle) => {
      const first = await openBrindle(session.browser, brindle);
      await new SplashPage(first).dismiss();
      const typing = await clientFormTab(first, brindle);
      const untouched = await clientFormTab(first, brindle);
      await typing.notes.fill("Typed before the restore");
      await typing.page.evaluate(() => {
        document.body.dataset.sameDocument = "yes";
      });

      const backups = await BackupsPage.open(session.browser, brindle);
      await chooseBackup(backups, brindle);
      await backups.restoreButton.click();
      await backups.restored.waitFor();

      await typing.replacedNotice.waitFor();
      expect(await typing.replacedNotice.textContent()).toBe(
        "Your data was replaced from another device or a backup. Check this form before saving.",
      );
      expect(await typing.notes.inputValue()).toBe("Typed before the restore");
      expect(await typing.name.inputValue()).toBe("Acme Ltd");
      expect(
        await typing.page.evaluate(() => document.body.dataset.sameDocument),
      ).toBe("yes");

      await expect
        .poll(() => untouched.name.inputValue())
        .toBe("Acme Restored");
      expect(await untouched.replacedNotice.count()).toBe(0);

      // The kept typing is saved through the ordinary checks, over the restored client.
      await typing.saveAndLeave();
      const saved = await typing.page.request.get(
        brindle.origin + "/api/clients/c-acme",
      );
      expect(await saved.json()).toMatchObject({
        name: "Acme Ltd",
        notes: "Typed before the restore",
      });
    });
  });

  // The restoring window hears nothing on its event stream (it reconnects
  // every few hundred milliseconds, each time to a stream that ends at once),
  // so it learns each job's end by asking for it, and the restore's end is
  // held back until its progress has been seen.
  it("shows the restore's progress where it was started and learns its end when the stream missed it", async () => {
    await session.withBrindle({ store: before }, async (brindle) => {
      const page = await openBrindle(session.browser, brindle);
      await page.route("**/api/events", (route) =>
        route.fulfill({
          contentType: "text/event-stream",
          body: "retry: 300\n\n",
        }),
      );
      let holdJobs = false;
      let releaseJobs: () => void = () => {};
      const released = new Promise<void>((resolve) => {
        releaseJobs = resolve;
      });
      const asked: string[] = [];
      await page.route("**/api/jobs/*", async (route) => {
        asked.push(new URL(route.request().url()).pathname);
        if (holdJobs) await released;
        await route.continue();
      });
      await new SplashPage(page).dismiss();
      await page.goto(brindle.origin + "/settings/backups");
      const backups = new BackupsPage(page);
      await backups.backUp.waitFor();

      await chooseBackup(backups, brindle);
      holdJobs = true;
      const askedBefore = asked.length;
      await backups.restoreButton.click();
      await backups.progress.getByRole("progressbar").waitFor();
      expect(await backups.restoreButton.textContent()).toBe("Restoring…");
      expect(await backups.progress.getAttribute("data-job-kind")).toBe(
        "restore",
      );
      expect(await page.locator(".running-jobs").isVisible()).toBe(false);

      releaseJobs();
      await backups.restored.waitFor();
      expect(await backups.progress.count()).toBe(0);
      expect(asked.length).toBeGreaterThan(askedBefore);
      const clients = await page.request.get(brindle.origin + "/api/clients");
      expect(
        ((await clients.json()) as { clients: { name: string }[] }).clients.map(
          (client) => client.name,
        ),
      ).toEqual(["Acme Restored", "Bee & Co"]);
    });
  });
});
