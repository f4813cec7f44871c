import { execFile } from "node:child_process";
import { mkdtemp, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { describe, expect, it } from "vitest";
import { AuditLogPage } from "./pages/auditLog";
import { BackupsPage } from "./pages/backups";
import { startBrindle } from "./support/brindle";
import { openBrindle } from "./support/browser";
import { FramePage } from "./pages/frame";
import { SplashPage } from "./pages/splash";
import { londonDay, StoreDocument } from "./support/storeDocument";
import { useSession } from "./support/session";

const session = useSession();

interface Document {
  data: {
    databaseVersion: number;
    data: { tableName: string; rows: unknown[] }[];
  };
}

/** Every table's rows but the device's own connection. */
function records(text: string): Record<string, unknown[]> {
  const document = JSON.parse(text) as Document;
  return Object.fromEntries(
    document.data.data
      .filter((entry) => entry.tableName !== "connections")
      .map((entry) => [entry.tableName, entry.rows]),
  );
}

const original = new StoreDocument()
  .client("c-acme", "Acme Ltd", [5000])
  .client("c-bee", "Bee & Co", [4000, 6000])
  .time({
    id: "t-1",
    clientId: "c-acme",
    day: "2025-03-03",
    minutes: 90,
    description: "Care visit",
  })
  .mileage({
    id: "m-1",
    clientId: "c-bee",
    day: "2025-03-04",
    miles: 12,
    description: "Drive",
    invoiceId: "inv-1",
  })
  .invoice("inv-1", "c-bee", "paid")
  .build();

describe("Back up to file and Restore from file", () => {
  it("saves a dated file that restores elsewhere record for record, with both in the audit log", async () => {
    let saved = { name: "", text: "", file: "" };
    await session.withBrindle({ store: original }, async (brindle) => {
      const backups = await BackupsPage.open(session.browser, brindle);
      saved = await backups.saveBackup();
      expect(saved.name).toBe(`brindle-backup-${londonDay()}.json`);
    });

    await session.withBrindle({}, async (brindle) => {
      const backups = await BackupsPage.open(session.browser, brindle);
      const chosen = path.join(brindle.dataDir, saved.name);
      await writeFile(chosen, saved.text);
      await backups.chooseFile(chosen);
      await expect
        .poll(() => backups.holds.textContent())
        .toBe(
          "This file holds 2 clients, 1 time entry, 1 mileage entry, 1 invoice and 0 expenses.",
        );
      expect(await backups.restoreButton.isDisabled()).toBe(true);
      await backups.confirmField.fill("restore");
      expect(await backups.restoreButton.isDisabled()).toBe(true);
      await backups.confirmField.fill("RESTORE");
      await backups.restoreButton.click();
      await backups.restored.waitFor();
      expect(await backups.confirmation.count()).toBe(0);

      const after = await backups.page.request.get(
        brindle.origin + "/api/backups/file",
      );
      expect(records(await after.text())).toEqual(records(saved.text));
      const files = await readdir(brindle.dataDir);
      expect(
        files.some((name) => name.startsWith("brindle-before-restore-")),
      ).toBe(true);

      const audit = await AuditLogPage.open(session.browser, brindle);
      await audit.row("Restored from file").waitFor();
      const restored = audit.row("Restored from file");
      await restored.getByRole("button").click();
      const headline = await audit.group(restored, "headline");
      expect(headline[0]).toEqual(["file", saved.name]);
      expect(headline[1]?.[0]).toBe("safetyCopy");
      expect(await audit.summary(restored)).toEqual([
        "schemaVersion: 9",
        "clients: 2",
        "timeEntries: 1",
        "mileageEntries: 1",
        "invoices: 1",
        "expenses: 0",
      ]);
      // The download made just above is the newest event.
      expect(
        await audit.rows.first().locator(".audit-event__label").textContent(),
      ).toBe("Backed up to file");
    });
  });

  it("refuses a file it cannot restore with its message and asks nothing", async () => {
    await session.withBrindle({ store: original }, async (brindle) => {
      const backups = await BackupsPage.open(session.browser, brindle);
      const before = await (
        await backups.page.request.get(brindle.origin + "/api/backups/file")
      ).text();
      const text = JSON.stringify(original);
      const cases: [name: string, content: string, message: RegExp][] = [
        [
          "schema3.json",
          text.replace('"databaseVersion":9', '"databaseVersion":3'),
          /^This backup uses schema v3, which is too old to restore safely\. Minimum supported version is v4\.$/,
        ],
        [
          "schema10.json",
          text.replace('"databaseVersion":9', '"databaseVersion":10'),
          /^This backup uses schema v10, which is newer than this version of Brindle \(v9\)\. Please update the app before restoring\.$/,
        ],
        ["truncated.json", text.slice(0, text.length / 2), /./],
        [
          "notes.json",
          '{"notes":"hello"}',
          /^Given file is not a dexie export$/,
        ],
      ];
      for (const [name, content, message] of cases) {
        const file = path.join(brindle.dataDir, name);
        await writeFile(file, content);
        await backups.page.reload();
        await backups.backUp.waitFor();
        await backups.chooseFile(file);
        await backups.error.waitFor();
        expect(await backups.error.textContent()).toMatch(message);
        expect(await backups.confirmation.count()).toBe(0);
      }
      const after = await (
        await backups.page.request.get(brindle.origin + "/api/backups/file")
      ).text();
      expect(records(after)).toEqual(records(before));
    });
  });
});

async function sql(file: string, statement: string): Promise<string> {
  const { stdout } = await promisify(execFile)("sqlite3", [
    "-cmd",
    ".timeout 10000",
    file,
    statement,
  ]);
  return stdout.trim();
}

describe("safety copies at start", () => {
  it("snapshots an old store before upgrading it, and takes the marker after the first screen", async () => {
    const dataDir = await mkdtemp(path.join(tmpdir(), "brindle-e2e-"));
    try {
      // A store of today's schema, moved back to version 8: no closedYears,
      // and a client still in the shape of that time.
      const first = await startBrindle({ dataDir, store: original });
      await first.stop();
      const store = path.join(dataDir, "brindle.db");
      await sql(
        store,
        "DROP TABLE closedYears; UPDATE clients SET doc = json_set(json_remove(doc, '$.contacts'), '$.contactName', 'Jo') WHERE id = 'c-acme'; PRAGMA user_version = 80;",
      );

      const brindle = await startBrindle({ dataDir });
      try {
        const page = await openBrindle(session.browser, brindle);
        await new SplashPage(page).dismiss();
        expect(await new FramePage(page).upgradeOverlay.isVisible()).toBe(
          false,
        );
        await expect
          .poll(
            async () =>
              "brindle.upgrade.completed" in (await brindle.readPrefs()),
          )
          .toBe(false);

        const snapshots = path.join(dataDir, "brindle-pre-upgrade.db");
        expect(
          await sql(
            snapshots,
            "SELECT count(*), json_extract(CAST(doc AS TEXT), '$.fromVersion'), json_extract(CAST(doc AS TEXT), '$.tables[0].records[0].contactName'), json_array_length(CAST(doc AS TEXT), '$.tables') FROM snapshots",
          ),
        ).toBe("1|8|Jo|8");
        expect(await sql(store, "PRAGMA user_version")).toBe("90");

        const audit = await AuditLogPage.open(session.browser, brindle);
        await audit.row("Pre-upgrade snapshot").waitFor();
        expect(await audit.row("Daily copy saved").count()).toBe(1);
        expect(await readdir(path.join(dataDir, "backups"))).toEqual([
          `brindle-${londonDay()}.db`,
        ]);
      } finally {
        await brindle.stop();
      }
    } finally {
      await rm(dataDir, { recursive: true, force: true });
    }
  });
});
