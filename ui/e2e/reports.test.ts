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
      expect(await net.innerText()).toMatch(/^21\s+Net profit\s+£120\.00$/);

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
});
