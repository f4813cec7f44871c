import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ImportScreenPage } from "./pages/importScreen";
import type { Brindle } from "./support/brindle";
import { useSession } from "./support/session";
import { StoreDocument } from "./support/storeDocument";

const session = useSession();
const { withBrindle } = session;

/** Screenshots of the screen go here when the variable names a folder. */
const screenshots = process.env.BRINDLE_SCREENSHOTS;

async function apiGet<T>(page: Page, brindle: Brindle, route: string) {
  const response = await page.context().request.get(brindle.origin + route);
  expect(response.ok()).toBe(true);
  return (await response.json()) as T;
}

// As Excel saves "CSV UTF-8": a byte-order mark and CRLF line ends. The
// notes hold a line break and quotes, the rate a pound sign and a comma.
const clientsFile =
  "\uFEFFName,Contact Name,Email,Phone,Address Line 1,Address Line 2,Town,County,Postcode,Country,Rate 1 Description,Rate 1 (£),Rate 2 Description,Rate 2 (£),Notes\r\n" +
  "Acme,,,,1 High St,,Leeds,,LS1 1AA,,Standard,50,,,\r\n" +
  'Beta Ltd,Jo Bloggs,jo@beta.test,,2 Low Rd,,York,,YO1 1AA,,Standard,"£1,234.50",,,"Gate code 12\r\nAsk for ""Sam"""\r\n' +
  ",,,,,,,,,,,,,,\r\n" +
  "ACME,,,,3 Mid Way,,Hull,,HU1 1AA,,Standard,60,,,\r\n" +
  "Gamma,,,,4 Side St,,Ripon,,HG4 1AA,,Standard,45,,,\r\n";

describe("importing CSV files", () => {
  it("imports clients, skipping duplicates of any case, from a file as Excel saves it", async () => {
    const store = new StoreDocument().client("c-acme", "acme", [4000]).build();
    await withBrindle({ store }, async (brindle) => {
      const screen = await ImportScreenPage.open(session.browser, brindle);
      expect(await screen.heading.innerText()).toBe("Import Data");
      expect(await screen.columnNames()).toHaveLength(15);
      expect(await screen.footnote.innerText()).toBe(
        "Duplicate client names are skipped on import.",
      );
      expect(await screen.note.count()).toBe(0);
      expect(await screen.fileArea.innerText()).toContain("Choose a CSV file…");

      await screen.chooseFile("clients.csv", clientsFile);
      expect(await screen.figures()).toEqual({
        Valid: "2",
        Skipped: "2",
        Errors: "0",
      });
      expect(await screen.fileArea.innerText()).toContain("clients.csv");
      expect(await screen.errorsCard.count()).toBe(0);
      const preview = await screen.preview();
      expect(preview).toHaveLength(5); // the header and four rows: the blank line is gone
      expect(preview[0]![0]).toBe("Name");
      expect(preview[2]![11]).toBe("£1,234.50");

      expect(await screen.importButton.innerText()).toBe("Import 2 clients");
      await screen.importButton.click();
      await screen.result.filter({ hasText: "Imported 2 clients" }).waitFor();
      expect(await screen.summary.count()).toBe(0);
      expect(await screen.importButton.count()).toBe(0);
      expect(await screen.fileArea.innerText()).toContain("Choose a CSV file…");

      const list = await apiGet<{ clients: { id: string; name: string }[] }>(
        screen.page,
        brindle,
        "/api/clients",
      );
      expect(list.clients.map((client) => client.name)).toEqual([
        "Beta Ltd",
        "Gamma",
        "acme",
      ]);
      const beta = await apiGet<{
        notes: string;
        rates: { amount: string }[];
        contacts: { name: string; email: string; role: string }[];
        address: { country: string };
      }>(screen.page, brindle, `/api/clients/${list.clients[0]!.id}`);
      expect(beta.notes).toBe('Gate code 12\r\nAsk for "Sam"');
      expect(beta.rates.map((rate) => rate.amount)).toEqual(["1234.50"]);
      expect(beta.contacts[0]).toMatchObject({
        name: "Jo Bloggs",
        email: "jo@beta.test",
        role: "Billing",
      });
      expect(beta.address.country).toBe("United Kingdom");
      await screen.page.context().close();
    });
  });

  it("lists every row's problem, blocks the import, and refuses files that are no CSV text", async () => {
    const store = new StoreDocument()
      .client("c-acme", "Acme Ltd", [4000])
      .build();
    await withBrindle({ store }, async (brindle) => {
      const screen = await ImportScreenPage.open(session.browser, brindle);
      await screen.chooseKind("Time Entries");
      expect(await screen.note.innerText()).toBe(
        "Clients must exist before importing entries. Import clients first if needed.",
      );
      expect(await screen.columnNames()).toEqual([
        "Date",
        "Client",
        "Description",
        "Hours",
        "Rate (£)",
        "Notes",
      ]);

      const rows = ["Date,Client,Description,Hours,Rate (£)"];
      for (let i = 0; i < 30; i++) rows.push("15/03/2025,acme ltd,Work,1.5,50");
      rows[4] = "31/02/2025,Acme Ltd,Work,1.5,50";
      rows[9] = "2025-03-15,Nobody,Work,1.5,50";
      rows[12] = "2025-03-15,Acme Ltd,Work,0.001,50";
      for (let i = 0; i < 20; i++) rows.push("2025-03-15,Acme Ltd,,1,50");
      await screen.chooseFile("time.csv", rows.join("\n"));

      // The dialog opens by itself with every error.
      await screen.dialog.waitFor();
      expect(await screen.dialog.innerText()).toContain(
        "No rows could be imported. Fix the issues below and try again.",
      );
      const all = await screen.listedErrors(screen.dialog);
      expect(all).toHaveLength(23);
      expect(all.slice(0, 3)).toEqual([
        'Row 5: Invalid date "31/02/2025" — use YYYY-MM-DD',
        'Row 10: Unknown client "Nobody"',
        "Row 13: Hours must be a positive number",
      ]);
      await screen.dialog
        .getByRole("button", { name: "Close", exact: true })
        .click();
      await screen.dialog.waitFor({ state: "detached" });

      expect(await screen.figures()).toEqual({
        Valid: "27",
        Skipped: "0",
        Errors: "23",
      });
      const card = await screen.listedErrors(screen.errorsCard);
      expect(card).toHaveLength(21);
      expect(card[20]).toBe("…and 3 more");
      expect(await screen.importButton.count()).toBe(0);

      // "View all" opens it again; a click on the backdrop closes it.
      await screen.viewAll.click();
      await screen.dialog.waitFor();
      await screen.page.mouse.click(5, 5);
      await screen.dialog.waitFor({ state: "detached" });

      // A missing column fails the whole file.
      await screen.chooseFile(
        "time.csv",
        "Date,Client,Hours\n2025-03-15,Acme Ltd,1",
      );
      await screen.dialog.waitFor();
      expect(await screen.listedErrors(screen.dialog)).toEqual([
        "Missing required columns: Description, Rate (£)",
      ]);
      await screen.dialog
        .getByRole("button", { name: "Close", exact: true })
        .click();

      const refusals: [string, Buffer, string][] = [
        [
          "clients.csv",
          Buffer.from([0x50, 0x4b, 0x03, 0x04, 0x14, 0, 6, 0, 8, 0]),
          "This is a spreadsheet workbook (such as .xlsx), not a CSV file.",
        ],
        [
          "photo.csv",
          Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0]),
          "This file is not a CSV file.",
        ],
        [
          "unicode.csv",
          Buffer.from("\ufeffDate", "utf16le"),
          "This file is not UTF-8 text.",
        ],
      ];
      for (const [name, bytes, message] of refusals) {
        await screen.chooseFile(name, bytes);
        await screen.result.filter({ hasText: message }).waitFor();
        expect(await screen.summary.count()).toBe(0);
      }

      // Over 50 MB: the page does not send it, and the server would refuse
      // it from the request's headers.
      const tooLarge = "This file is larger than 50 MB.";
      // Playwright hands files over 50 MB only from a path.
      const huge = path.join(
        mkdtempSync(path.join(tmpdir(), "import-")),
        "huge.csv",
      );
      writeFileSync(huge, Buffer.alloc(50 * 1024 * 1024 + 1, "a"));
      await screen.chooser.setInputFiles(huge);
      await screen.result.filter({ hasText: tooLarge }).waitFor();
      const sent = await screen.page.evaluate(async () => {
        const response = await fetch("/api/import/time/check", {
          method: "POST",
          headers: { "Content-Type": "text/csv" },
          body: new Blob([new Uint8Array(50 * 1024 * 1024 + 1)]),
        });
        return { status: response.status, text: await response.text() };
      });
      expect(sent.status).toBe(413);
      expect(sent.text).toContain(tooLarge);
      await screen.page.context().close();
    });
  });

  it("reads an older Excel file in Windows-1252, and refuses entries in a closed year with nothing written", async () => {
    const store = new StoreDocument()
      .client("c-acme", "Acme Ltd", [4000])
      .closedYear("2023/24")
      .build();
    await withBrindle({ store }, async (brindle) => {
      const screen = await ImportScreenPage.open(session.browser, brindle);
      await screen.chooseKind("Expenses");
      // "£" is the single byte 0xA3 in Windows-1252.
      const latin = Buffer.from(
        'Date,Amount (\xa3),Category,Description\r\n15 Mar 2025,"\xa31,234.50",12,Caf\xe9 van hire\r\n',
        "latin1",
      );
      await screen.chooseFile("expenses.csv", latin);
      expect(await screen.figures()).toEqual({
        Valid: "1",
        Skipped: "0",
        Errors: "0",
      });
      expect((await screen.preview())[0]![1]).toBe("Amount (£)");
      await screen.importButton.click();
      await screen.result.filter({ hasText: "Imported 1 expenses" }).waitFor();
      const home = await apiGet<{
        groups: { rows: { description: string; amount: string }[] }[];
      }>(screen.page, brindle, "/api/expenses");
      expect(home.groups[0]!.rows[0]).toMatchObject({
        description: "Café van hire",
        amount: "£1,234.50",
      });

      await screen.chooseKind("Mileage");
      await screen.chooseFile(
        "mileage.csv",
        "Date,Client,Description,Miles\n2024-01-10,Acme Ltd,Site,12.7\n2024-02-01,Acme Ltd,Site,3\n",
      );
      expect(await screen.importButton.innerText()).toBe("Import 2 mileage");
      await screen.importButton.click();
      await screen.result
        .filter({
          hasText:
            "Cannot import — entries fall in closed year: 2023/24. Reopen in Reports first.",
        })
        .waitFor();
      // The file stays loaded, and nothing was written.
      expect(await screen.importButton.innerText()).toBe("Import 2 mileage");
      const log = await apiGet<Record<string, unknown>>(
        screen.page,
        brindle,
        "/api/log/history",
      );
      expect(JSON.stringify(log)).not.toContain("Site");
      await screen.page.context().close();
    });
  });

  it.runIf(screenshots !== undefined)(
    "draws the screen in both themes",
    async () => {
      const store = new StoreDocument().client("c-acme", "Acme Ltd").build();
      mkdirSync(screenshots!, { recursive: true });
      for (const theme of ["light", "dark"]) {
        await withBrindle(
          { store, prefs: { "brindle-theme": theme } },
          async (brindle) => {
            const screen = await ImportScreenPage.open(
              session.browser,
              brindle,
              { viewport: { width: 1200, height: 1400 } },
            );
            await screen.chooseKind("Time Entries");
            await screen.chooseFile(
              "time.csv",
              "Date,Client,Description,Hours,Rate (£),Notes\n15/03/2025,Acme Ltd,Design review,1.5,50,\n2025-03-16,Acme Ltd,Workshop,3,50,Long day\n",
            );
            await screen.importButton.waitFor();
            await screen.page.screenshot({
              path: path.join(screenshots!, `import-${theme}.png`),
              fullPage: true,
            });
            await screen.chooseFile(
              "time.csv",
              "Date,Client,Description,Hours,Rate (£)\n31/02/2025,Acme Ltd,Design,1.5,50\n2025-03-16,Nobody,Workshop,3,50\n",
            );
            await screen.dialog.waitFor();
            await screen.page.screenshot({
              path: path.join(screenshots!, `import-errors-${theme}.png`),
            });
            await screen.page.context().close();
          },
        );
      }
    },
  );
});
