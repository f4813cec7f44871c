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

/** The latest tax year, from 2026/27, whose first quarter has ended. */
const quarterYear = londonDay() >= `${thisYear}-07-06` ? thisYear : lastYear;

/** A payment and an office expense in the first quarter of `quarterYear`. */
function quarterStore() {
  const document = new StoreDocument()
    .client("acme", "Acme Ltd", [6000])
    .build();
  const data = document.data;
  data.data
    .find((t) => t.tableName === "invoices")!
    .rows.push({
      id: "inv-q1",
      clientId: "acme",
      number: "INV-1",
      status: "paid",
      issuedAt: londonMidnight(`${quarterYear}-04-20`),
      paidAt: londonMidnight(`${quarterYear}-05-01`),
      lineItems: [
        {
          type: "expense",
          description: "Design",
          quantity: 1,
          unitRateInPence: 10000,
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
  data.tables.push({
    name: "expenses",
    schema: "id,date,category",
    rowCount: 1,
  });
  data.data.push({
    tableName: "expenses",
    inbound: true,
    rows: [
      {
        id: "e-paper",
        date: londonMidnight(`${quarterYear}-06-01`),
        category: 18,
        amountInPence: 1200,
        description: "Paper",
        createdAt: 0,
        updatedAt: 0,
        $types: { date: "date", createdAt: "date", updatedAt: "date" },
      },
    ],
  });
  return document;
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
          // A cell a spreadsheet would run as a formula is written with a leading '.
          `'=INV-1,"Acme, ""North"" Ltd",${lastYear}-06-01,,paid,${lastYear}-06-10,120.00`,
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

  it("shows a tax year's quarters, exports an update and marks a change to an ended quarter until seen", async () => {
    await withBrindle({ store: quarterStore() }, async (brindle) => {
      const page = await openReports(session.browser, brindle);
      const reports = new ReportsPage(page);
      await reports.yearPicker.waitFor();
      await reports.yearPicker.selectOption(label(quarterYear));
      await reports.open(reports.quarterly);
      await reports.quarterly
        .getByText(
          `Tax year ${label(quarterYear)}, standard periods (6 Apr ${quarterYear} – 5 Apr ${quarterYear + 1})`,
        )
        .waitFor();
      const headings = await reports.quarterHeadings();
      expect(headings).toHaveLength(4);
      expect(headings[0]).toBe(
        `Q1 | 6 Apr – 5 Jul ${quarterYear} | Covers 6 Apr – 5 Jul ${quarterYear} | Due 7 Aug ${quarterYear} | Ended`,
      );
      expect(headings[3]).toContain(`Due 7 May ${quarterYear + 1}`);
      expect((await reports.quarterFigures("turnover"))[0]).toBe("£100.00");
      expect((await reports.quarterFigures("adminCosts"))[0]).toBe("£12.00");
      expect(await reports.quarterly.getByText("Changed").count()).toBe(0);

      const [download] = await Promise.all([
        page.waitForEvent("download"),
        reports.quarterly.getByRole("link", { name: "Q1 JSON" }).click(),
      ]);
      expect(download.suggestedFilename()).toBe(
        `quarterly-update-${quarterYear}-04-06-to-${quarterYear}-07-05.json`,
      );
      const update = JSON.parse(
        await readFile((await download.path())!, "utf8"),
      ) as {
        periodDates: Record<string, string>;
        periodIncome: Record<string, number>;
        periodExpenses: Record<string, number>;
      };
      expect(update.periodDates).toEqual({
        periodStartDate: `${quarterYear}-04-06`,
        periodEndDate: `${quarterYear}-07-05`,
      });
      expect(update.periodIncome).toEqual({ turnover: 100, other: 0 });
      expect(update.periodExpenses).toMatchObject({
        adminCosts: 12,
        carVanTravelExpenses: 0,
      });

      // A late expense dated in the ended quarter changes what it showed.
      const saved = await page.evaluate(async (day) => {
        const answer = await fetch("/api/expenses", {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({
            date: day,
            amount: "3.50",
            category: 18,
            description: "Stamps",
          }),
        });
        return answer.status;
      }, `${quarterYear}-06-02`);
      expect(saved).toBe(200);
      // Each later quarter that has ended counts from 6 April, so it changed too.
      const notice = reports.quarterly.locator(".quarterly-changed", {
        hasText: /^Q1 \(/,
      });
      await notice.waitFor();
      expect(await notice.innerText()).toContain(
        "Phone, fax, stationery and other office costs: £12.00 → £15.50",
      );
      expect(await notice.innerText()).toMatch(
        new RegExp(
          `^Q1 \\(6 Apr – 5 Jul ${quarterYear}\\): Changed since shown on `,
        ),
      );
      expect((await reports.quarterFigures("adminCosts"))[0]).toBe("£15.50");
      expect((await reports.quarterHeadings())[0]).toMatch(/^Q1Changed \|/);
      await reports.button(notice, "Mark as seen").click();
      await expect.poll(() => notice.count()).toBe(0);
      expect((await reports.quarterHeadings())[0]).toMatch(/^Q1 \|/);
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
