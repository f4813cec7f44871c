import { copyFile, mkdirSync } from "node:fs";
import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { describe, expect, it } from "vitest";
import { openBrindle } from "./support/browser";
import { SplashPage } from "./pages/splash";
import { StoreDocument } from "./support/storeDocument";
import { useSession } from "./support/session";

const session = useSession();
const screenshots = process.env.BRINDLE_SCREENSHOTS;

const keptName = "brindle-before-sync-pull-2025-03-05-181502.db";
const kept = new StoreDocument().client("c-mine", "Never pushed").build();
const pulled = new StoreDocument()
  .client("c-other", "From the other device")
  .build();

describe("Copies kept before a sync", () => {
  it("lists the copy in Settings' data section and restores it behind a typed RESTORE", async () => {
    const dataDir = await mkdtemp(path.join(tmpdir(), "brindle-e2e-kept-"));
    try {
      // The store a pull replaced, kept under the name the pull gives it.
      await session.withBrindle({ dataDir, store: kept }, async () => {});
      await promisify(copyFile)(
        path.join(dataDir, "brindle.db"),
        path.join(dataDir, keptName),
      );
      for (const theme of ["light", "dark"]) {
        await session.withBrindle(
          { dataDir, store: pulled, prefs: { "brindle-theme": theme } },
          async (brindle) => {
            const page = await openBrindle(session.browser, brindle);
            await new SplashPage(page).dismiss();
            await page.goto(brindle.origin + "/settings?section=data");
            const restore = page.getByRole("button", {
              name: "Restore the copy kept 5 Mar 2025, 18:15",
            });
            await restore.waitFor();
            expect(
              await page.getByText("Copies kept before a sync").count(),
            ).toBe(1);
            if (screenshots !== undefined) {
              mkdirSync(screenshots, { recursive: true });
              await page.locator(".kept-copy-rows").scrollIntoViewIfNeeded();
              await page.screenshot({
                path: path.join(screenshots, `kept-copy-${theme}.png`),
              });
            }
            if (theme === "dark") return;

            await restore.click();
            const form = page.getByRole("form", {
              name: "Restore the kept copy",
            });
            const confirm = form.getByRole("button", {
              name: /^(Restore|Restoring…)$/,
            });
            await form.getByLabel("Type RESTORE to confirm").fill("restore");
            expect(await confirm.isDisabled()).toBe(true);
            await form.getByLabel("Type RESTORE to confirm").fill("RESTORE");
            await confirm.click();
            await page
              .getByRole("status")
              .filter({
                hasText:
                  "Your data was restored from the copy kept 5 Mar 2025, 18:15.",
              })
              .waitFor();
            expect(await form.count()).toBe(0);

            const clients = await page.request.get(
              brindle.origin + "/api/clients",
            );
            const names = (
              (await clients.json()) as {
                clients: { name: string }[];
              }
            ).clients.map((client) => client.name);
            expect(names).toEqual(["Never pushed"]);
            const files = await readdir(dataDir);
            expect(files).toContain(keptName);
            expect(
              files.some((name) => name.startsWith("brindle-before-restore-")),
            ).toBe(true);
            await page.context().close();
          },
        );
      }
    } finally {
      await rm(dataDir, { recursive: true, force: true });
    }
  });
});
