import { describe, expect, it } from "vitest";
import { LogHomePage } from "./pages/logHome";
import {
  InvoiceHistoryPage,
  InvoiceListPage,
  NewInvoicePage,
} from "./pages/invoices";
import { useSession } from "./support/session";
import {
  type ExportDocument,
  londonDay,
  londonMidnight,
  StoreDocument,
} from "./support/storeDocument";

const session = useSession();
const { withBrindle } = session;

type Row = Record<string, unknown>;

function rowsOf(document: ExportDocument, table: string): Row[] {
  const found = document.data.data.find((t) => t.tableName === table);
  if (!found) throw new Error(`no table ${table}`);
  return found.rows;
}

/** Changes members of a row of a built document. */
function amend(
  document: ExportDocument,
  table: string,
  id: string,
  change: (row: Row) => void,
): ExportDocument {
  const row = rowsOf(document, table).find((r) => r.id === id);
  if (!row) throw new Error(`no row ${id} in ${table}`);
  change(row);
  return document;
}

/** Issues a seeded invoice on `day` with lines worth `pence` in all. */
function issued(day: string, pence: number) {
  return (row: Row) => {
    row.issuedAt = londonMidnight(day);
    row.lineItems = [
      {
        id: `${String(row.id)}-line`,
        type: "expense",
        description: "Work",
        quantity: 1,
        unitRateInPence: pence,
        entryIds: [],
      },
    ];
  };
}

function unbilledWork(): ExportDocument {
  const document = new StoreDocument()
    .client("c-acme", "Acme Ltd", [4500])
    .client("c-beta", "Beta & Co", [6000])
    .time({
      id: "t-a",
      clientId: "c-acme",
      day: "2026-03-03",
      minutes: 90,
      description: "Design review",
    })
    .time({
      id: "t-b",
      clientId: "c-acme",
      day: "2026-03-02",
      minutes: 50,
      rateInPence: 6000,
      description: "Planning",
    })
    .mileage({
      id: "m-a",
      clientId: "c-acme",
      day: "2026-03-03",
      miles: 37,
      description: "Site visit",
    })
    .time({
      id: "t-beta",
      clientId: "c-beta",
      day: "2026-03-01",
      minutes: 60,
      description: "Beta work",
    })
    .invoice("inv-007", "c-beta", "void")
    .build();
  amend(document, "timeEntries", "t-a", (row) => {
    row.expenses = [
      { itemId: "i-park", description: "Parking", amountInPence: 1500 },
    ];
  });
  return document;
}

describe("raising an invoice", () => {
  it("bills the ticked entries, which leave the Log tab's unbilled list and are in flight", async () => {
    await withBrindle({ store: unbilledWork() }, async (brindle) => {
      const form = await NewInvoicePage.open(
        session.browser,
        brindle,
        "c-acme",
      );

      // INV-007 is void and still counts.
      expect(await form.number.inputValue()).toBe("INV-008");
      expect(await form.issued.inputValue()).toBe(londonDay());
      expect(await form.due.inputValue()).toBe(londonDay(30));
      await form.total.filter({ hasText: "£149.15" }).waitFor();
      expect(await form.rows("Time entries")).toEqual([
        "✓ Planning | 2 Mar · 50m | £50.00",
        "✓ Design review | 3 Mar · 1h 30m · +1 charge | £67.50",
      ]);
      expect(await form.rows("Mileage entries")).toEqual([
        "✓ Site visit | 3 Mar · 37 mi | £16.65",
      ]);

      // 6750 + 1500 + 1665 without the planning.
      await form.tick("Planning").uncheck();
      await form.total.filter({ hasText: "£99.15" }).waitFor();
      await form.notes.fill("Thank you");
      await form.issued.fill("2026-03-10");
      await form.create.click();
      await form.page.waitForURL(/\/invoices\/[0-9a-f-]{36}$/);

      const log = new LogHomePage(form.page);
      await log.goto(brindle);
      expect(
        (await log.rows("Unbilled")).map((row) => row.description),
      ).toEqual(["Planning", "Beta work"]);

      const list = new InvoiceListPage(form.page);
      await list.goto(brindle);
      expect(await list.figures.allTextContents()).toEqual([
        "1 in flight",
        "£99.15 outstanding",
      ]);
      const [row, ...others] = await list.rows();
      expect(others).toEqual([]);
      expect(row).toMatchObject({
        number: "INV-008",
        badge: "draft",
        tint: "draft",
        detail: "Acme Ltd · 10 Mar 2026",
        amount: "£99.15",
      });
      expect(await list.total.textContent()).toBe("2 total");
      await form.page.context().close();
    });
  });

  it("checks the form in order, and ticks everything again when the client's work changes", async () => {
    await withBrindle({ store: unbilledWork() }, async (brindle) => {
      const form = await NewInvoicePage.open(session.browser, brindle);

      await form.create.click();
      await form.error.filter({ hasText: "Please select a client" }).waitFor();

      await form.client.selectOption({ label: "Beta & Co" });
      await form.tick("Beta work").uncheck();
      expect(await form.total.count()).toBe(0);
      await form.create.click();
      await form.error
        .filter({ hasText: "Select at least one entry" })
        .waitFor();

      // Another window logs work for the client: every entry is ticked again.
      await form.page.evaluate(async () => {
        const response = await fetch("/api/entries/time", {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({
            date: "2026-03-04",
            clientId: "c-beta",
            description: "More work",
            hours: "1",
            minutes: "0",
          }),
        });
        if (!response.ok) throw new Error(await response.text());
      });
      await form.total.filter({ hasText: "£120.00" }).waitFor();
      expect(await form.rows("Time entries")).toEqual([
        "✓ Beta work | 1 Mar · 1h | £60.00",
        "✓ More work | 4 Mar · 1h | £60.00",
      ]);

      // Choosing another client ticks all of its entries.
      await form.tick("More work").uncheck();
      await form.client.selectOption({ label: "Acme Ltd" });
      await form.total.filter({ hasText: "£149.15" }).waitFor();
      await form.client.selectOption({ label: "Beta & Co" });
      await form.total.filter({ hasText: "£120.00" }).waitFor();
      await form.page.context().close();
    });
  });
});

describe("the invoice history", () => {
  it("filters by status and by issued date", async () => {
    const document = new StoreDocument()
      .client("c-acme", "Acme Ltd")
      .client("c-beta", "Beta & Co")
      .invoice("inv-001", "c-acme", "paid")
      .invoice("inv-002", "c-beta", "void")
      .invoice("inv-003", "c-acme", "sent")
      .invoice("inv-004", "c-beta", "draft")
      .build();
    amend(document, "invoices", "inv-001", issued("2025-01-10", 10000));
    amend(document, "invoices", "inv-002", issued("2025-02-10", 20000));
    amend(document, "invoices", "inv-003", issued("2025-02-28", 30000));
    amend(document, "invoices", "inv-004", issued("2025-03-01", 0));

    await withBrindle({ store: document }, async (brindle) => {
      const list = await InvoiceListPage.open(session.browser, brindle);
      expect(await list.figures.allTextContents()).toEqual([
        "2 in flight",
        "£300.00 outstanding",
      ]);
      expect((await list.rows()).map((row) => row.number)).toEqual([
        "INV-004",
        "INV-003",
      ]);
      await list.allInvoicesLink.click();

      const history = new InvoiceHistoryPage(list.page);
      expect(await history.numbersOnceCounted("4 invoices")).toEqual([
        "INV-004",
        "INV-003",
        "INV-002",
        "INV-001",
      ]);
      expect((await history.rows())[2]).toMatchObject({
        badge: "void",
        tint: "void",
        detail: "Beta & Co · 10 Feb 2025",
        amount: "£200.00",
      });

      await history.openFilters();
      await history.status.selectOption({ label: "Void" });
      expect(
        await history.numbersOnceCounted("1 invoice matching filters"),
      ).toEqual(["INV-002"]);

      await history.status.selectOption({ label: "All" });
      await history.from.fill("2025-02-01");
      await history.to.fill("2025-02-28");
      expect(
        await history.numbersOnceCounted("2 invoices matching filters"),
      ).toEqual(["INV-003", "INV-002"]);
      expect(await history.filterCount.textContent()).toBe("2");

      await history.status.selectOption({ label: "Paid" });
      await history.numbersOnceCounted("0 invoices matching filters");
      expect(await history.emptyState.innerText()).toBe("No invoices found");

      await history.clearFilters.click();
      await history.numbersOnceCounted("4 invoices");
      await list.page.context().close();
    });
  });
});
