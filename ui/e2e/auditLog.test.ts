import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { AuditLogPage } from "./pages/auditLog";
import { type AuditEventSeed, seedAuditEvents } from "./support/audit";
import type { Brindle } from "./support/brindle";
import { useSession } from "./support/session";

const session = useSession();

/**
 * A server whose start makes no daily copy (a file stands where its folder
 * would go), so the log holds only the events a test writes.
 */
async function withQuietLog(
  prefs: Record<string, string>,
  body: (brindle: Brindle) => Promise<void>,
): Promise<void> {
  const dataDir = await mkdtemp(path.join(tmpdir(), "brindle-e2e-"));
  try {
    await writeFile(path.join(dataDir, "backups"), "");
    await session.withBrindle({ dataDir, prefs }, body);
  } finally {
    await rm(dataDir, { recursive: true, force: true });
  }
}

// 5 March 2025, 09:07:04 in London (GMT).
const at = Date.UTC(2025, 2, 5, 9, 7, 4);

describe("Audit Log", () => {
  it("says so when nothing has been recorded", async () => {
    await withQuietLog({}, async (brindle) => {
      const audit = await AuditLogPage.open(session.browser, brindle);
      await expect
        .poll(() => audit.state.textContent())
        .toBe("No audit events recorded yet.");
      expect(await audit.count.textContent()).toBe("0 events");
      expect(await audit.loadMore.count()).toBe(0);
    });
  });

  it("with exactly 50 events offers more, and Load more then finds none", async () => {
    await withQuietLog({}, async (brindle) => {
      let audit = await AuditLogPage.open(session.browser, brindle);
      // The server creates its audit store on the page's first read: seed
      // only once that read has answered.
      await expect
        .poll(() => audit.state.textContent())
        .toBe("No audit events recorded yet.");
      const events: AuditEventSeed[] = Array.from({ length: 50 }, (_, n) => ({
        action: "sync.pushed",
        actor: "auto",
        timestamp: at + n * 1000,
      }));
      await seedAuditEvents(brindle, events);
      await audit.page.reload();
      audit = new AuditLogPage(audit.page);

      await expect.poll(() => audit.count.textContent()).toBe("50+ events");
      expect(await audit.rows.count()).toBe(50);
      // Newest first.
      expect(
        await audit.rows.first().locator(".audit-event__time").textContent(),
      ).toBe("5 Mar 2025, 09:07:53");
      await audit.loadMore.click();
      await expect.poll(() => audit.count.textContent()).toBe("50 events");
      expect(await audit.loadMore.count()).toBe(0);
      expect(await audit.rows.count()).toBe(50);
    });
  });

  it("opens an event into its headline, summary and technical groups", async () => {
    await withQuietLog({ "brindle-theme": "dark" }, async (brindle) => {
      const audit = await AuditLogPage.open(session.browser, brindle);
      // The server creates its audit store on the page's first read: seed
      // only once that read has answered.
      await expect
        .poll(() => audit.state.textContent())
        .toBe("No audit events recorded yet.");
      await seedAuditEvents(brindle, [
        { action: "cleanup.ran", actor: "auto", timestamp: at },
        {
          action: "backup.created",
          actor: "user",
          timestamp: at + 1000,
          detail: {
            backup: "#12",
            backupNumber: 12,
            locked: false,
            autoSnapshot: false,
            schemaVersion: 9,
            fileId: "drive-file-7",
            clients: 3,
            timeEntries: 40,
            mileageEntries: 2,
            invoices: 5,
            expenses: 0,
          },
        },
        {
          action: "sync.pulled",
          actor: "auto",
          timestamp: at + 2000,
          detail: {
            provenanceChanged: true,
            basedOn: "push from Laptop",
            previousBaseline: "restore #3",
            incomingBaseline: "push from Desktop",
          },
        },
      ]);
      await audit.page.reload();
      await audit.rows.nth(2).waitFor();

      const backup = audit.row("Backup created");
      expect(await backup.locator(".audit-event__backup").textContent()).toBe(
        "#12",
      );
      expect(await backup.locator(".audit-pill").allTextContents()).toEqual([
        "user",
      ]);
      expect(await audit.dotColour(backup)).toBe("rgb(0, 201, 80)");
      await backup.getByRole("button").click();
      expect(await audit.group(backup, "headline")).toEqual([
        ["backup", "#12"],
      ]);
      expect(await audit.summary(backup)).toEqual([
        "schemaVersion: 9",
        "clients: 3",
        "timeEntries: 40",
        "mileageEntries: 2",
        "invoices: 5",
        "expenses: 0",
      ]);
      expect(await audit.group(backup, "technical")).toEqual([
        ["backupNumber", "12"],
        ["fileId", "drive-file-7"],
      ]);
      expect(
        await backup.locator(".audit-details__heading").textContent(),
      ).toBe("Technical");

      const pulled = audit.row("Sync pulled");
      expect(await audit.dotColour(pulled)).toBe("rgb(173, 70, 255)");
      expect(await pulled.locator(".audit-pill").allTextContents()).toEqual([
        "provenance changed",
        "auto",
      ]);
      // Opening one row closes the other.
      await pulled.getByRole("button").click();
      expect(await backup.locator(".audit-details").count()).toBe(0);
      expect(await audit.group(pulled, "headline")).toEqual([
        ["basedOn", "push from Laptop"],
        ["previousBaseline", "restore #3"],
        ["incomingBaseline", "push from Desktop"],
      ]);
      expect(await pulled.locator("[data-group=technical]").count()).toBe(0);
      await pulled.getByRole("button").click();
      expect(await pulled.locator(".audit-details").count()).toBe(0);

      // Without details: no chevron, nothing to open; an unknown action
      // keeps its own name and the dark theme's light slate dot.
      const bare = audit.row("cleanup.ran");
      expect(await bare.locator(".audit-event__chevron").count()).toBe(0);
      expect(await bare.getByRole("button").count()).toBe(0);
      expect(await audit.dotColour(bare)).toBe("rgb(69, 85, 108)");
    });
  });
});
