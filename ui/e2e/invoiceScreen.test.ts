import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { InvoiceScreenPage } from "./pages/invoiceScreen";
import { LogHomePage } from "./pages/logHome";
import type { Brindle } from "./support/brindle";
import { useSession } from "./support/session";
import {
  type ExportDocument,
  type InvoiceStatus,
  londonDay,
  londonMidnight,
  StoreDocument,
} from "./support/storeDocument";

const session = useSession();
const { withBrindle } = session;

type Row = Record<string, unknown>;

interface LineSeed {
  type: "time" | "mileage" | "expense";
  description: string;
  quantity: number;
  unitRateInPence: number;
  entryIds: string[];
  day?: string;
}

/** An invoice record as the program stores it, days as London midnight. */
function invoiceRow(
  id: string,
  status: InvoiceStatus,
  lines: LineSeed[],
  days: { issued: string; due?: string; sent?: string; paid?: string },
): Row {
  const types: Record<string, string> = {
    issuedAt: "date",
    createdAt: "date",
    updatedAt: "date",
  };
  const row: Row = {
    id,
    clientId: "c-acme",
    number: id.toUpperCase(),
    status,
    issuedAt: londonMidnight(days.issued),
    lineItems: lines.map(({ day, ...line }, index) => {
      if (day === undefined) return { id: `${id}-l${index}`, ...line };
      types[`lineItems.${index}.date`] = "date";
      return { id: `${id}-l${index}`, date: londonMidnight(day), ...line };
    }),
    createdAt: londonMidnight(days.issued),
    updatedAt: londonMidnight(days.issued),
  };
  if (days.due !== undefined) {
    row.dueAt = londonMidnight(days.due);
    types.dueAt = "date";
  }
  if (days.paid !== undefined) {
    row.paidAt = londonMidnight(days.paid);
    types.paidAt = "date";
  }
  if (days.sent !== undefined) {
    row.sentAt = londonMidnight(days.sent) + 10 * 3_600_000;
    types.sentAt = "date";
  }
  return { ...row, $types: types };
}

/** Adds rows to a built document: invoices, and the company profile as its own table. */
function withRows(
  document: ExportDocument,
  invoices: Row[],
  profile?: Row,
): ExportDocument {
  const data = document.data;
  const table = data.data.find((t) => t.tableName === "invoices")!;
  table.rows.push(...invoices);
  table.rows.sort((a, b) => String(a.id).localeCompare(String(b.id)));
  data.tables.find((t) => t.name === "invoices")!.rowCount = table.rows.length;
  if (profile) {
    data.tables.push({ name: "companyProfile", schema: "id", rowCount: 1 });
    data.data.push({
      tableName: "companyProfile",
      inbound: true,
      rows: [
        { id: 1, updatedAt: 0, $types: { updatedAt: "date" }, ...profile },
      ],
    });
  }
  return document;
}

/** Acme with three unbilled-looking entries, all billed by `invoiceId`. */
function workFor(invoiceId: string): StoreDocument {
  return new StoreDocument()
    .client("c-acme", "Acme Ltd", [6000], {
      address: {
        line1: "1 High Street",
        town: "Leeds",
        postcode: "LS1 1AA",
        country: "United Kingdom",
      },
    })
    .time({
      id: "t-design",
      clientId: "c-acme",
      day: "2025-03-03",
      minutes: 90,
      description: "Design",
      rateInPence: 6000,
      invoiceId,
    })
    .time({
      id: "t-build",
      clientId: "c-acme",
      day: "2025-03-04",
      minutes: 60,
      description: "Build",
      rateInPence: 6000,
      invoiceId,
    })
    .mileage({
      id: "m-visit",
      clientId: "c-acme",
      day: "2025-03-05",
      miles: 20,
      description: "Site visit",
      invoiceId,
    });
}

const workLines: LineSeed[] = [
  {
    type: "mileage",
    description: "Site visit",
    quantity: 20,
    unitRateInPence: 45,
    entryIds: ["m-visit"],
    day: "2025-03-05",
  },
  // Bills two entries and has no date of its own: it takes its first entry's.
  {
    type: "time",
    description: "Design and build",
    quantity: 150,
    unitRateInPence: 6000,
    entryIds: ["t-design", "t-build"],
  },
  {
    type: "expense",
    description: "Parking",
    quantity: 1,
    unitRateInPence: 250,
    entryIds: [],
    day: "2025-03-04",
  },
];

async function api(
  page: Page,
  method: string,
  path: string,
  body?: unknown,
): Promise<{ status: number; message?: string }> {
  return page.evaluate(
    async ({ method, path, body }) => {
      const response = await fetch(path, {
        method,
        headers: { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const answer = (await response.json()) as {
        error?: { message: string };
      };
      return { status: response.status, message: answer.error?.message };
    },
    { method, path, body },
  );
}

async function unbilledDescriptions(brindle: Brindle): Promise<string[]> {
  const log = await LogHomePage.open(session.browser, brindle);
  const rows = await log.rows("Unbilled");
  await log.page.context().close();
  return rows.map((row) => row.description).sort();
}

describe("invoice screen", () => {
  it("shows the invoice, marks it sent and then paid on the days asked for, refusing days out of order", async () => {
    const today = londonDay();
    const store = withRows(workFor("inv-1").build(), [
      invoiceRow("inv-1", "printed", workLines, {
        issued: "2025-03-06",
        due: "2025-04-05",
      }),
    ]);
    await withBrindle({ store }, async (brindle) => {
      const screen = await InvoiceScreenPage.open(
        session.browser,
        brindle,
        "inv-1",
      );
      expect(await screen.title.innerText()).toBe("INV-1");
      expect(await screen.badge.innerText()).toBe("printed");
      expect(await screen.help.innerText()).toBe(
        "Printed — mark as sent once delivered to the client, or void to cancel.",
      );
      expect(await screen.section("Bill to")).toEqual([
        "Acme Ltd | 1 High Street | Leeds | LS1 1AA | United Kingdom",
      ]);
      expect(await screen.section("Dates")).toEqual([
        "Issued | 6 March 2025",
        "Due | 5 April 2025",
      ]);
      expect(await screen.section("Items")).toEqual([
        "Design and build | 2h 30m × £60.00/hr | £150.00",
        "4 Mar 2025 | Parking | Flat fee | £2.50",
        "5 Mar 2025 | Site visit | 20 mi × 45p/mi | £9.00",
        "Total | £161.50",
      ]);
      expect(await screen.actions.locator("button").allInnerTexts()).toEqual([
        "Mark as Sent",
        "Void",
      ]);

      // Without Google sending the envelope only says what is missing.
      await screen.emailButton.click();
      expect(await screen.errorBanner.innerText()).toBe(
        "Connect your Google account in Settings to send emails.",
      );

      // The books are done late: the invoice went out on 31 March and was paid on 3 April.
      await screen.button("Mark as Sent").click();
      const date = screen.sheet.locator('input[type="date"]');
      expect(await date.inputValue()).toBe(today);
      const confirmSent = screen.sheet.getByRole("button", {
        name: "Confirm Sent",
      });
      for (const [day, message] of [
        [londonDay(1), "Date sent cannot be in the future."],
        ["2025-03-05", "Date sent cannot be before date issued (6 Mar 2025)"],
      ] as const) {
        await date.fill(day);
        await confirmSent.click();
        expect(await screen.sheetError.innerText()).toBe(message);
      }
      await date.fill("2025-03-31");
      expect(await screen.sheetError.count()).toBe(0);
      await confirmSent.click();
      await screen.waitForBadge("overdue");
      expect(await screen.sheet.count()).toBe(0);
      expect(await screen.overdueStrip.innerText()).toBe(
        "Overdue — payment not received by due date",
      );
      expect(await screen.section("Dates")).toContain("Sent | 31 March 2025");

      await screen.button("Mark as Paid").click();
      expect(await date.inputValue()).toBe(today);
      await date.fill("2025-03-30");
      await screen.sheet.getByRole("button", { name: "Confirm Paid" }).click();
      expect(await screen.sheetError.innerText()).toBe(
        "Date paid cannot be before date sent (31 Mar 2025)",
      );
      await date.fill("2025-04-03");
      expect(await screen.sheetError.count()).toBe(0);
      await screen.sheet.getByRole("button", { name: "Confirm Paid" }).click();
      await screen.waitForBadge("paid");
      expect(await screen.sheet.count()).toBe(0);
      expect(
        await screen.page.locator(".invoice-actions__paid").innerText(),
      ).toBe("Paid 3 Apr 2025 ✓");
      expect(await screen.overdueStrip.count()).toBe(0);
      await screen.page.context().close();
    });
  });

  it("voids an invoice after its confirmation and returns its entries to the Log's unbilled list", async () => {
    const store = withRows(workFor("inv-2").build(), [
      invoiceRow("inv-2", "sent", workLines, {
        issued: "2025-03-06",
        sent: "2025-03-06",
      }),
    ]);
    await withBrindle({ store }, async (brindle) => {
      expect(await unbilledDescriptions(brindle)).toEqual([]);
      const screen = await InvoiceScreenPage.open(
        session.browser,
        brindle,
        "inv-2",
      );
      await screen.button("Void").click();
      expect(
        await screen.sheet.locator(".invoice-sheet__text").innerText(),
      ).toBe(
        "This invoice may already have been sent to your client. Void it anyway? Entries will be returned to unbilled.",
      );
      // A tap outside leaves the confirmation open.
      await screen.page.mouse.click(10, 10);
      await screen.sheet.getByRole("button", { name: "Confirm" }).click();
      await screen.waitForBadge("void");
      expect(await screen.actions.innerText()).toBe(
        "This invoice has been voided",
      );
      expect(await screen.emailButton.isDisabled()).toBe(true);
      // The void invoice keeps its lines and total.
      expect((await screen.section("Items")).at(-1)).toBe("Total | £161.50");

      // A stale page cannot move it on: the server refuses every move.
      for (const [method, path, body] of [
        ["POST", "/api/invoices/inv-2/sent", { date: londonDay() }],
        ["POST", "/api/invoices/inv-2/paid", { date: londonDay() }],
        ["POST", "/api/invoices/inv-2/void", undefined],
        ["DELETE", "/api/invoices/inv-2", undefined],
      ] as const) {
        expect(await api(screen.page, method, path, body)).toEqual({
          status: 400,
          message: expect.stringMatching(
            /^This invoice is void and cannot be /,
          ),
        });
      }
      await screen.page.context().close();

      expect(await unbilledDescriptions(brindle)).toEqual([
        "Build",
        "Design",
        "Site visit",
      ]);
    });
  });

  it("deletes a draft, returning its entries, and opens the invoice list", async () => {
    const store = withRows(workFor("inv-3").build(), [
      invoiceRow("inv-3", "draft", workLines, { issued: "2025-03-06" }),
    ]);
    await withBrindle({ store }, async (brindle) => {
      const screen = await InvoiceScreenPage.open(
        session.browser,
        brindle,
        "inv-3",
      );
      await screen.button("Delete").click();
      expect(
        await screen.sheet.locator(".invoice-sheet__text").innerText(),
      ).toBe("Delete this draft? This cannot be undone.");
      await screen.sheet.getByRole("button", { name: "Confirm" }).click();
      await screen.page.waitForURL(`${brindle.origin}/invoices`);
      expect(
        await api(screen.page, "GET", "/api/invoices/inv-3/screen"),
      ).toEqual({
        status: 404,
        message: "There is no such invoice.",
      });
      await screen.page.context().close();
      expect(await unbilledDescriptions(brindle)).toEqual([
        "Build",
        "Design",
        "Site visit",
      ]);
    });
  });

  it("alerts instead of voiding an invoice issued or paid in a closed year", async () => {
    const store = withRows(workFor("inv-4").closedYear("2024/25").build(), [
      invoiceRow("inv-4", "paid", workLines, {
        issued: "2025-03-06",
        sent: "2025-03-06",
      }),
      // Issued in the open 2023/24, paid in the closed 2024/25: in the turnover that was filed.
      invoiceRow("inv-6", "paid", [], {
        issued: "2024-03-20",
        sent: "2024-03-20",
        paid: "2024-04-10",
      }),
    ]);
    await withBrindle({ store }, async (brindle) => {
      for (const [id, message] of [
        [
          "inv-4",
          "This invoice is in a closed financial year. Reopen it in Reports before making changes.",
        ],
        [
          "inv-6",
          "This invoice was paid in 2024/25, a closed financial year. Reopen it in Reports before making changes.",
        ],
      ] as const) {
        const screen = await InvoiceScreenPage.open(
          session.browser,
          brindle,
          id,
        );
        // The alert blocks the page until it is answered, so it is answered as it opens.
        const alerts: string[] = [];
        screen.page.once("dialog", (dialog) => {
          alerts.push(dialog.message());
          void dialog.dismiss();
        });
        await screen.page.locator(".invoice-void-link").click();
        expect(alerts).toEqual([message]);
        expect(await screen.sheet.count()).toBe(0);
        expect(await screen.badge.innerText()).toBe("paid");
        // A stale page is refused by the server as well.
        expect(
          await api(screen.page, "POST", `/api/invoices/${id}/void`),
        ).toEqual({
          status: 400,
          message,
        });
        await screen.page.context().close();
      }
    });
  });

  it("renders the printable invoice and prints a draft as printed", async () => {
    const store = withRows(
      workFor("inv-5").build(),
      [
        invoiceRow("inv-5", "draft", workLines, {
          issued: "2025-03-06",
          due: "2025-04-05",
        }),
      ],
      {
        name: "Brindle Works",
        email: "hello@brindle.test",
        address: {
          line1: "2 Mill Lane",
          town: "York",
          postcode: "YO1 1AA",
          country: "United Kingdom",
        },
        paymentTerms: "Payment within 30 days",
        banking: {
          bankName: "Northern Bank",
          sortCode: "12-34-56",
          accountNumber: "12345678",
        },
        signoffMessage: "Thank you for your business.",
      },
    );
    await withBrindle({ store }, async (brindle) => {
      const screen = await InvoiceScreenPage.open(
        session.browser,
        brindle,
        "inv-5",
      );
      await screen.printLink.click();
      const page = screen.page;
      await page.waitForURL(`${brindle.origin}/invoices/inv-5/print`);
      const sheet = page.locator(".invoice-sheet-a4");
      await sheet.waitFor();
      // No frame around the document.
      expect(await page.locator(".tab-bar, .header").count()).toBe(0);
      const rows = await sheet
        .locator(".invoice-doc__items tbody tr")
        .allInnerTexts();
      expect(rows.map((row) => row.split("\t").map((c) => c.trim()))).toEqual([
        ["3 Mar", "Design and build", "2h 30m", "£60.00/hr", "£150.00"],
        ["4 Mar", "Parking", "—", "—", "£2.50"],
        ["5 Mar", "Site visit", "20 mi", "45p/mi", "£9.00"],
      ]);
      const text = await sheet.innerText();
      for (const expected of [
        "INVOICE",
        "INV-5",
        "Issued: 6 March 2025",
        "Due: 5 April 2025",
        "Acme Ltd",
        "£161.50",
        "Payment within 30 days",
        "Northern Bank",
        "Brindle Works",
        "hello@brindle.test",
        "Thank you for your business.",
      ])
        expect(text).toContain(expected);
      expect(text).not.toContain("United Kingdom");

      // Outside the window the browser's own print runs, after the draft is printed.
      await page.evaluate(() => {
        window.print = () => {
          document.body.dataset.printed = "yes";
        };
      });
      await page.getByRole("button", { name: "Print / Save PDF" }).click();
      await page
        .locator('body[data-printed="yes"]')
        .waitFor({ state: "attached" });
      expect(await api(page, "GET", "/api/invoices/inv-5/document")).toEqual({
        status: 200,
        message: undefined,
      });
      const status = await page.evaluate(async () => {
        const answer = await fetch("/api/invoices/inv-5/screen");
        return ((await answer.json()) as { status: string }).status;
      });
      expect(status).toBe("printed");
      await page.context().close();
    });
  });
});
