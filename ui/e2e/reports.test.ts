import { readFile } from "node:fs/promises";
import { describe, expect, it } from "vitest";
import { ReportsPage, openReports } from "./pages/reportsScreen";
import {
  londonDay,
  londonMidnight,
  StoreDocument,
} from "./support/storeDocument";
import { useSession } from "./support/session";

const session = useSession();
const { withBrindle } = session;

/** The start year of the financial year (6 April start) holding a "yyyy-MM-dd" day. */
function startYearOf(day: string): number {
  const [year, month, date] = day.split("-").map(Number) as [
    number,
    number,
    number,
  ];
  return month > 4 || (month === 4 && date >= 6) ? year : year - 1;
}

function label(startYear: number): string {
  return `${startYear}/${String((startYear + 1) % 100).padStart(2, "0")}`;
}

const thisYear = startYearOf(londonDay());
const lastYear = thisYear - 1;

/**
 * Work in last year and today, and one invoice of last year paid in it, whose
 * client name and number need quoting or care in a CSV file.
 */
function store() {
  const document = new StoreDocument()
    .client("acme", 'Acme, "North" Ltd', [6000])
    .time({
      id: "t1",
      clientId: "acme",
      day: `${lastYear}-05-01`,
      minutes: 90,
      description: "Design review",
    })
    .time({
      id: "t2",
      clientId: "acme",
      day: londonDay(),
      minutes: 30,
      description: "Call",
    })
    .build();
  const invoices = document.data.data.find((t) => t.tableName === "invoices")!;
  invoices.rows.push({
    id: "inv-1",
    clientId: "acme",
    number: "=INV-1",
    status: "paid",
    issuedAt: londonMidnight(`${lastYear}-06-01`),
    paidAt: londonMidnight(`${lastYear}-06-10`),
    lineItems: [
      {
        type: "expense",
        description: "Design",
        quantity: 1,
        unitRateInPence: 12000,
      },
    ],
    createdAt: 0,
    updatedAt: 0,
    $types: {
      issuedAt: "date",
      paidAt: "date",
      createdAt: "date",
      updatedAt: "date",
    },
  });
  document.data.tables.find((t) => t.name === "invoices")!.rowCount = 1;
  return document;
}

/**
 * Calendar years (a 1 January start), last year holding only a paid invoice
 * of £95,000 and an expense in no SA103 box.
 */
function calendarStore() {
  const year = Number(londonDay().slice(0, 4)) - 1;
  const document = new StoreDocument()
    .client("acme", "Acme Ltd", [6000])
    .build();
  const data = document.data;
  data.data
    .find((t) => t.tableName === "invoices")!
    .rows.push({
      id: "inv-big",
      clientId: "acme",
      number: "INV-1",
      status: "paid",
      issuedAt: londonMidnight(`${year}-03-01`),
      paidAt: londonMidnight(`${year}-03-20`),
      lineItems: [
        {
          type: "expense",
          description: "Build",
          quantity: 1,
          unitRateInPence: 9_500_000,
        },
      ],
      createdAt: 0,
      updatedAt: 0,
      $types: {
        issuedAt: "date",
        paidAt: "date",
        createdAt: "date",
        updatedAt: "date",
      },
    });
  data.tables.find((t) => t.name === "invoices")!.rowCount = 1;
  data.tables.push(
    { name: "companyProfile", schema: "id", rowCount: 1 },
    { name: "expenses", schema: "id,date,category", rowCount: 1 },
  );
  data.data.push(
    {
      tableName: "companyProfile",
      inbound: true,
      rows: [{ id: 1, name: "Me", financialYearStart: { month: 1, day: 1 } }],
    },
    {
      tableName: "expenses",
      inbound: true,
      rows: [
        {
          id: "e-unfiled",
          date: londonMidnight(`${year}-05-01`),
          category: 7,
          amountInPence: 999,
          description: "Unfiled",
          createdAt: 0,
          updatedAt: 0,
          $types: { date: "date", createdAt: "date", updatedAt: "date" },
        },
      ],
    },
  );
  return { document, year };
}

describe("reports", () => {
  it("switches years, closes only an ended year and reopens it with its typed label", async () => {
    await withBrindle({ store: store() }, async (brindle) => {
      const page = await openReports(session.browser, brindle);
      const reports = new ReportsPage(page);
      await reports.yearPicker.waitFor();
      const options = await reports.yearOptions();
      expect(options).toHaveLength(2);
      expect(options[0]).toContain(`Financial Year ${label(thisYear)} (`);

      // The running year cannot be closed, and says when it can.
      await reports.open(reports.sa103);
      const closeThis = reports.button(
        reports.sa103,
        `Close year ${label(thisYear)}`,
      );
      expect(await closeThis.isDisabled()).toBe(true);
      await reports.sa103
        .getByText(/^This year ends .* — it can be closed after that date\.$/)
        .waitFor();
      expect(await reports.taxLines()).toMatchObject({ "Hours worked": "30m" });

      await reports.yearPicker.selectOption(label(lastYear));
      await reports.tax.getByText("1h 30m").waitFor();
      expect(await reports.taxLines()).toMatchObject({
        "Income received (paid invoices)": "£120.00",
        "Invoices raised": "1",
        Paid: "1",
      });
      await reports.billing.getByText("£90.00").first().waitFor();
      const net = page.getByTestId("sa103-net");
      // The exact figure, then the whole pounds the form takes.
      expect(await net.innerText()).toMatch(
        /^21\s+Net profit\s+£120\.00\s+£120$/,
      );

      await reports
        .button(reports.sa103, `Close year ${label(lastYear)}`)
        .click();
      await reports.sa103.getByText(/^Year closed on /).waitFor();
      await reports
        .button(reports.sa103, `Reopen year ${label(lastYear)}`)
        .click();
      const input = reports.sa103.getByPlaceholder(label(lastYear));
      expect(
        await input.evaluate((element) => element === document.activeElement),
      ).toBe(true);
      const reopen = reports.button(reports.sa103, /^Reopen$/);
      await input.fill(label(lastYear).replace("/", "-"));
      expect(await reopen.isDisabled()).toBe(true);
      await input.fill(`  ${label(lastYear)} `);
      expect(await reopen.isDisabled()).toBe(false);
      await reopen.click();
      await reports
        .button(reports.sa103, `Close year ${label(lastYear)}`)
        .waitFor();
      expect(await reports.sa103.getByText(/^Year closed on /).count()).toBe(0);

      // The audit log keeps the figures of the snapshot that reopening discarded.
      const audit = await page.evaluate(async () => {
        const answer = await fetch("/api/audit?offset=0");
        return (await answer.json()) as {
          events: {
            label: string;
            description?: string;
            headline: string[][];
          }[];
        };
      });
      const summary = `${label(lastYear)}: turnover £120.00, expenses £0.00, net profit £120.00`;
      expect(
        audit.events
          .slice(0, 2)
          .map((event) => [event.label, event.description]),
      ).toEqual([
        ["Year reopened", summary],
        ["Year closed", summary],
      ]);
      expect(audit.events[0]!.headline).toContainEqual(["turnover", "£120.00"]);
    });
  });

  it("downloads the year's invoices as CSV and prints them", async () => {
    await withBrindle({ store: store() }, async (brindle) => {
      const page = await openReports(
        session.browser,
        brindle,
        "?section=invoices&unpaid=0",
      );
      const reports = new ReportsPage(page);
      await reports.yearPicker.selectOption(label(lastYear));
      await reports.invoiceDetail.getByText("1 invoice").waitFor();

      const [download] = await Promise.all([
        page.waitForEvent("download"),
        reports.invoiceDetail.getByRole("link", { name: "Export CSV" }).click(),
      ]);
      const fileLabel = label(lastYear).replace("/", "-");
      expect(download.suggestedFilename()).toBe(`invoices-${fileLabel}.csv`);
      const text = await readFile((await download.path())!, "utf8");
      expect(text).toBe(
        "Invoice #,Client,Date,Due Date,Status,Date Paid,Total (£)\n" +
          `=INV-1,"Acme, ""North"" Ltd",${lastYear}-06-01,,paid,${lastYear}-06-10,120.00`,
      );

      await reports.invoiceDetail.getByRole("link", { name: "Print" }).click();
      await page
        .getByRole("heading", { name: "Invoice Detail (Paid Only)" })
        .waitFor();
      expect(new URL(page.url()).search).toBe(
        `?type=invoices&fy=${lastYear}&fm=4&fd=6&paidOnly=1`,
      );
      await page
        .getByText(
          `Financial Year ${label(lastYear)} (6 Apr ${lastYear} – 5 Apr ${thisYear})`,
        )
        .waitFor();
    });
  });

  it("names a year that is not a tax year, the full form and expenses in no box, and offers a year of invoices only", async () => {
    const { document, year } = calendarStore();
    await withBrindle({ store: document }, async (brindle) => {
      const page = await openReports(session.browser, brindle);
      const reports = new ReportsPage(page);
      await reports.yearPicker.waitFor();
      const yearLabel = label(year);
      expect(await reports.yearOptions()).toEqual([
        `Financial Year ${label(year + 1)} (1 Jan ${year + 1} – 31 Dec ${year + 1})`,
        `Financial Year ${yearLabel} (1 Jan ${year} – 31 Dec ${year})`,
      ]);
      await reports.yearPicker.selectOption(yearLabel);
      await reports.tax
        .getByText(
          `Financial year ${yearLabel} (1 Jan ${year} – 31 Dec ${year})`,
        )
        .waitFor();
      expect(await reports.taxLines()).toMatchObject({
        "Income received (paid invoices)": "£95,000.00",
      });
      await reports.open(reports.sa103);
      await reports.sa103.getByText(/SA103F — Self Employment, Full/).waitFor();
      expect(await reports.sa103.locator(".report-notice").innerText()).toBe(
        `This financial year runs 1 Jan ${year} – 31 Dec ${year}, not 6 April to 5 April. The return asks for the figures of each tax year, so these must be apportioned to the tax years (6 April – 5 April) they fall in.`,
      );
      expect(await reports.sa103.locator(".sa103-unfiled").innerText()).toBe(
        `£9.99 of this year's expenses has no SA103 box ("Other (not in any box)") and is left out of these figures.`,
      );
      await reports.sa103
        .getByText(/^Total income received in this financial year/)
        .waitFor();
    });
  });
});
