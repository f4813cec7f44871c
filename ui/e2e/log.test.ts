import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FramePage } from "./pages/frame";
import { LogHomePage } from "./pages/logHome";
import { pillColours } from "./pages/entryRows";
import { type Brindle, startBrindle, testDataDir } from "./support/brindle";
import { useSession } from "./support/session";
import { setDetailedEntryStatus } from "./support/settings";
import { londonDay, StoreDocument } from "./support/storeDocument";

const session = useSession();
const { withBrindle } = session;

describe("log home", () => {
  it('shows only the title, the all-caught-up state and "0 total" for an empty store', async () => {
    await withBrindle({}, async (brindle) => {
      const log = await LogHomePage.open(session.browser, brindle);

      expect((await log.header.innerText()).trim()).toBe("Log");
      expect(await log.emptyState.innerText()).toBe(
        "Nothing unbilled — all caught up",
      );
      expect(
        await log.emptyState.locator("svg").getAttribute("data-icon"),
      ).toBe("checkCircle");
      expect(await log.toggle("Unbilled").count()).toBe(0);
      expect(await log.toggle("In Flight").count()).toBe(0);
      expect(await log.historyTotal()).toBe("0 total");
      await log.page.context().close();
    });
  });

  it("shows the miles and the money, but no duration, when only mileage is unbilled", async () => {
    const store = path.join(testDataDir, "log-mileage-only.json");
    await withBrindle({ store }, async (brindle) => {
      const log = await LogHomePage.open(session.browser, brindle);

      expect(await log.figures.allTextContents()).toEqual([
        "12 mi unbilled",
        "£5.40 unbilled",
      ]);
      expect(await log.accentFigures.allTextContents()).toEqual([
        "£5.40 unbilled",
      ]);
      expect(await log.rows("Unbilled")).toEqual([
        {
          kind: "mileage",
          description: "Site visit",
          detail: "Acme Ltd · 7 mi",
          value: "£3.15",
          badge: null,
          href: "/log/mileage/m-site/edit",
        },
        {
          kind: "mileage",
          description: "Supplier run",
          detail: "Acme Ltd · 5 mi",
          value: "£2.25",
          badge: null,
          href: "/log/mileage/m-supplier/edit",
        },
      ]);
      // The billed time entry counts in the total, not in the list.
      expect(await log.historyTotal()).toBe("3 total");
      await log.page.context().close();
    });
  });

  it("groups by day under Today and Yesterday, collapses, and links the buttons to today", async () => {
    const today = londonDay();
    const store = new StoreDocument()
      .client("c-acme", "Acme Ltd", [6000])
      .time({
        id: "t-old",
        clientId: "c-acme",
        day: "2025-03-05",
        minutes: 30,
        description: "Old work",
      })
      .time({
        id: "t-today",
        clientId: "c-acme",
        day: today,
        minutes: 135,
        description: "Today's work",
      })
      .mileage({
        id: "m-today",
        clientId: "c-acme",
        day: today,
        miles: 3,
        description: "Today's drive",
      })
      .time({
        id: "t-yesterday",
        clientId: "c-acme",
        day: londonDay(-1),
        minutes: 60,
        description: "Yesterday's work",
      })
      .build();
    await withBrindle({ store }, async (brindle) => {
      const log = await LogHomePage.open(session.browser, brindle);

      expect(await log.groupLabels("Unbilled")).toEqual([
        "Today",
        "Yesterday",
        "Wed · 5 Mar 2025",
      ]);
      expect(
        (await log.rows("Unbilled")).map((row) => row.description),
      ).toEqual([
        "Today's work",
        "Today's drive",
        "Yesterday's work",
        "Old work",
      ]);
      expect(await log.figures.allTextContents()).toEqual([
        "3h 45m unbilled",
        "3 mi unbilled",
        "£226.35 unbilled",
      ]);

      const toggle = log.toggle("Unbilled");
      expect(await toggle.textContent()).toBe("Unbilled (4)");
      await toggle.click();
      expect(await toggle.getAttribute("aria-expanded")).toBe("false");
      expect(await log.rows("Unbilled")).toEqual([]);
      await toggle.click();
      expect(await log.rows("Unbilled")).toHaveLength(4);

      expect(await log.logTimeButton.getAttribute("href")).toBe(
        `/log/new?type=time&date=${today}`,
      );
      await log.logMileageButton.click();
      await expect
        .poll(() => log.path())
        .toBe(`/log/new?type=mileage&date=${today}`);
      await log.page.context().close();
    });
  });
});

describe("log home over a store with invoices", () => {
  let brindle: Brindle;

  beforeAll(async () => {
    brindle = await startBrindle({
      store: path.join(testDataDir, "log-statuses.json"),
    });
  });

  afterAll(async () => {
    await brindle?.stop();
  });

  const unbilledRows = [
    { description: "Phone call", detail: "Bolt & Co · 11m", value: "£0.60" },
    {
      description: "Pro bono advice",
      detail: "Norate Ltd · 1h",
      value: "£0.00",
    },
    {
      description: "Planting plan",
      detail: "Acme Ltd · 1h 30m",
      value: "£75.00",
    },
    { description: "Site visit", detail: "Bolt & Co · 10 mi", value: "£4.50" },
  ];

  it("values the unbilled work, and shows In Flight when the detailed status is switched on elsewhere", async () => {
    const log = await LogHomePage.open(session.browser, brindle);
    const shown = async () =>
      (await log.rows("Unbilled")).map(({ description, detail, value }) => ({
        description,
        detail,
        value,
      }));

    expect(await log.groupLabels("Unbilled")).toEqual([
      "Thu · 6 Mar 2025",
      "Wed · 5 Mar 2025",
    ]);
    expect(await shown()).toEqual(unbilledRows);
    expect(await log.figures.allTextContents()).toEqual([
      "2h 41m unbilled",
      "10 mi unbilled",
      "£80.10 unbilled",
    ]);
    expect(await log.toggle("In Flight").count()).toBe(0);

    // Another tab of the window switches the setting; this page is not reloaded.
    await setDetailedEntryStatus(log.page.context(), brindle, true);
    await expect.poll(() => log.toggle("In Flight").count()).toBe(1);
    expect(await log.toggle("In Flight").textContent()).toBe("In Flight (3)");
    expect(await log.groupLabels("In Flight")).toEqual([
      "Tue · 4 Mar 2025",
      "Mon · 3 Mar 2025",
    ]);
    expect(
      (await log.rows("In Flight")).map(({ description, value, badge }) => ({
        description,
        value,
        badge,
      })),
    ).toEqual([
      { description: "Senior review", value: "£160.00", badge: "Draft" },
      { description: "Hedge trimming", value: "£50.00", badge: "Sent" },
      { description: "Trip to the nursery", value: "£9.00", badge: "Printed" },
    ]);
    // The Sent pill keeps its own colours.
    expect(
      await pillColours(
        log.section("In Flight").getByRole("link", { name: /Hedge trimming/ }),
      ),
    ).toEqual({ background: "rgb(239, 246, 255)", color: "rgb(21, 93, 252)" });
    // Work on the void invoice stays out of both lists.
    expect(await shown()).toEqual(unbilledRows);

    await setDetailedEntryStatus(log.page.context(), brindle, false);
    await expect.poll(() => log.toggle("In Flight").count()).toBe(0);
    await log.page.context().close();
  });

  it("opens an entry's edit route from its row and the history from both links", async () => {
    const log = await LogHomePage.open(session.browser, brindle);
    const frame = new FramePage(log.page);

    await log
      .section("Unbilled")
      .getByRole("link", { name: /Planting plan/ })
      .click();
    await expect.poll(() => log.path()).toBe("/log/time/t-firstrate/edit");
    expect(await frame.screenHeading.textContent()).toBe("Edit Time Entry");

    for (const link of [log.historyFilterLink, log.allEntriesLink]) {
      await log.goto(brindle);
      await link.click();
      await expect.poll(() => log.path()).toBe("/log/history");
    }
    await log.page.context().close();
  });
});
