import { describe, expect, it } from "vitest";
import { DashboardPage } from "./pages/dashboard";
import { SplashPage } from "./pages/splash";
import type { Brindle } from "./support/brindle";
import { openBrindle } from "./support/browser";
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

/** The cycle weekday (0 Monday … 6 Sunday) of the London day `offset` days from today. */
function weekdayOf(offset: number): number {
  const day = new Date(`${londonDay(offset)}T12:00:00Z`).getUTCDay();
  return (day + 6) % 7;
}

function weekly(offset: number): Row {
  return {
    invoiceCycle: { frequency: "weekly", anchorDay: weekdayOf(offset) },
  };
}

/** An invoice issued `offset` days from today, worth `pence`. */
function invoice(
  id: string,
  clientId: string,
  status: string,
  offset: number,
  pence: number,
): Row {
  return {
    id,
    clientId,
    number: id.toUpperCase(),
    status,
    issuedAt: londonMidnight(londonDay(offset)),
    lineItems: [
      {
        id: `${id}-line`,
        type: "expense",
        description: "Work",
        quantity: 1,
        unitRateInPence: pence,
        entryIds: [],
      },
    ],
    createdAt: 0,
    updatedAt: 0,
    $types: { issuedAt: "date", createdAt: "date", updatedAt: "date" },
  };
}

/**
 * Clients in every due state, whatever today is: weekly cycles on the
 * weekdays around today, unbilled work an hour long at a rate of their own,
 * and invoices issued before or since their last cycle date.
 */
function everyDueState(): ExportDocument {
  const clients: [id: string, name: string, cycle: Row, pence: number][] = [
    ["c-void", "Void Since", weekly(-3), 300],
    ["c-over", "Overdue Two", weekly(-2), 200],
    ["c-one", "Overdue One", weekly(-1), 100],
    ["c-today", "Due Today", weekly(0), 1000],
    ["c-tomorrow", "Due Tomorrow", weekly(1), 1100],
    ["c-soon", "Due Soon", weekly(-2), 1500],
    ["c-week", "Due In A Week", weekly(0), 1700],
    ["c-idle", "Idle Cycle", weekly(-2), 0],
    ["c-none", "No Cycle", {}, 900],
  ];
  const document = new StoreDocument();
  for (const [id, name, cycle, pence] of clients) {
    document.client(id, name, [], cycle);
    if (pence > 0) {
      document.time({
        id: `t-${id}`,
        clientId: id,
        // An earlier year's work still counts.
        day: londonDay(id === "c-over" ? -800 : -20),
        minutes: 60,
        rateInPence: pence,
        description: "Work",
      });
    }
  }
  const built = document.build();
  const invoices = built.data.data.find((t) => t.tableName === "invoices")!;
  invoices.rows.push(
    invoice("i-void", "c-void", "void", -1, 5000),
    invoice("i-tomorrow", "c-tomorrow", "sent", -6, 2000),
    invoice("i-soon", "c-soon", "draft", -1, 3000),
    invoice("i-week", "c-week", "paid", 0, 4000),
  );
  built.data.tables.find((t) => t.name === "invoices")!.rowCount =
    invoices.rows.length;
  return built;
}

async function dashboardOf(brindle: Brindle): Promise<DashboardPage> {
  const page = await openBrindle(session.browser, brindle, {
    path: "/dashboard",
  });
  await new SplashPage(page).dismiss();
  const dashboard = new DashboardPage(page);
  await dashboard.loaded();
  return dashboard;
}

describe("dashboard", () => {
  it("lists clients in every due state, most overdue first", async () => {
    await withBrindle({ store: everyDueState() }, async (brindle) => {
      const dashboard = await dashboardOf(brindle);
      expect(await dashboard.readDueRows()).toEqual(
        [
          ["Void Since", "3 days overdue", "overdue", "£3.00", "c-void"],
          ["Overdue Two", "2 days overdue", "overdue", "£2.00", "c-over"],
          ["Overdue One", "1 day overdue", "overdue", "£1.00", "c-one"],
          ["Due Today", "Due today", "today", "£10.00", "c-today"],
          ["Due Tomorrow", "Due in 1 day", "coming", "£11.00", "c-tomorrow"],
          ["Due Soon", "Due in 5 days", "coming", "£15.00", "c-soon"],
          ["Due In A Week", "Due in 7 days", "coming", "£17.00", "c-week"],
        ].map(([name, state, tone, unbilled, id]) => ({
          name,
          state,
          tone,
          unbilled,
          href: `/invoices/new?clientId=${id}`,
        })),
      );
      // Every client's unbilled work, of any year: £1 … £17 and £9 without a cycle.
      expect(await dashboard.cardAmount("Unbilled")).toBe("£68.00");

      await dashboard.dueRows.filter({ hasText: "Due Soon" }).click();
      await dashboard.page.waitForURL(/\/invoices\/new\?clientId=c-soon$/);
    });
  });

  it("switches the comparison chart and dims the clients not selected", async () => {
    await withBrindle({ store: everyDueState() }, async (brindle) => {
      const dashboard = await dashboardOf(brindle);
      expect(
        await dashboard.switch("Cumulative").getAttribute("aria-checked"),
      ).toBe("true");
      expect((await dashboard.readSeries()).map((s) => s.label)).toEqual([
        expect.stringMatching(/^FY \d{4}\/\d{2}$/),
        expect.stringMatching(/^FY \d{4}\/\d{2}$/),
      ]);

      await dashboard.switch("Cumulative").click();
      await dashboard.page
        .getByText("Monthly invoice value, month by month")
        .waitFor();

      await dashboard.switch("Per Client").click();
      await dashboard.page
        .getByText("Monthly invoice value by client, month by month")
        .waitFor();
      // The void invoice does not make a series.
      await expect
        .poll(() => dashboard.legendButtons.allTextContents())
        .toEqual(["Due Soon", "Due Tomorrow", "Due In A Week"]);

      await dashboard.legendButtons.filter({ hasText: "Due Soon" }).click();
      await expect
        .poll(() => dashboard.legendOpacities())
        .toEqual(["1", "0.3", "0.3"]);
      const dimmed = await dashboard.readSeries();
      expect(dimmed.map((s) => s.opacity)).toEqual(["1", "0.1", "0.1"]);

      // Per Client off and on again forgets the selection.
      await dashboard.switch("Per Client").click();
      await dashboard.legendButtons.first().waitFor({ state: "detached" });
      await dashboard.switch("Per Client").click();
      await expect
        .poll(() => dashboard.legendOpacities())
        .toEqual(["1", "1", "1"]);
    });
  });

  it("leads from the cards to the reports and the log", async () => {
    await withBrindle({ store: everyDueState() }, async (brindle) => {
      const dashboard = await dashboardOf(brindle);
      await dashboard.card("Paid").click();
      await dashboard.page.waitForURL(/\/reports\?section=invoices&unpaid=0$/);
      await dashboard.page.goBack();
      await dashboard.card("Outstanding").click();
      await dashboard.page.waitForURL(/\/reports\?section=invoices&unpaid=1$/);
      await dashboard.page.goBack();
      await dashboard.card("Unbilled").click();
      await dashboard.page.waitForURL(/\/log$/);
    });
  });

  it("shows zeros and the empty-state box for a new store", async () => {
    await withBrindle({}, async (brindle) => {
      const dashboard = await dashboardOf(brindle);
      expect(await dashboard.year.textContent()).toMatch(
        /^Financial Year \d{4}\/\d{2}$/,
      );
      expect(await dashboard.cardAmount("Paid")).toBe("£0.00");
      expect(await dashboard.emptyBox.textContent()).toBe(
        "No data yet. Log some time or create an invoice to see your dashboard come to life.",
      );
      expect(await dashboard.dueRows.count()).toBe(0);
      expect(
        await dashboard.page.getByText("Outstanding Invoices").count(),
      ).toBe(0);
    });
  });
});
