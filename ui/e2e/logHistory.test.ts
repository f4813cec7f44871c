import path from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FramePage } from "./pages/frame";
import { LogHistoryPage } from "./pages/logHistory";
import { type Brindle, startBrindle, testDataDir } from "./support/brindle";
import { launchBrowser } from "./support/browser";
import { setDetailedEntryStatus } from "./support/settings";
import { StoreDocument } from "./support/storeDocument";

let browser: Browser;

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

describe("paging", () => {
  let brindle: Brindle;

  beforeAll(async () => {
    // 60 entries on 60 days: every third one mileage.
    const store = new StoreDocument().client("c-acme", "Acme Ltd", [5000]);
    for (let n = 1; n <= 60; n++) {
      const id = String(n).padStart(2, "0");
      const day = new Date(Date.UTC(2025, 0, n)).toISOString().slice(0, 10);
      if (n % 3 === 0) {
        store.mileage({
          id: `m-${id}`,
          clientId: "c-acme",
          day,
          miles: n,
          description: `Drive ${id}`,
        });
      } else {
        store.time({
          id: `t-${id}`,
          clientId: "c-acme",
          day,
          minutes: 60,
          description: `Work ${id}`,
        });
      }
    }
    brindle = await startBrindle({ store: store.build() });
  });

  afterAll(async () => {
    await brindle?.stop();
  });

  it("shows 25 more rows per press, and keeps the shown number through filter changes", async () => {
    const history = await LogHistoryPage.open(browser, brindle);
    const shownRows = async () => (await history.rows()).length;

    expect(await history.countLine.textContent()).toBe("60 entries");
    expect(await shownRows()).toBe(25);
    expect((await history.rows())[0]?.description).toBe("Drive 60");
    expect(await history.loadMore.textContent()).toBe(
      "Load more (35 remaining)",
    );

    await history.loadMore.click();
    await expect.poll(shownRows).toBe(50);
    expect(await history.loadMore.textContent()).toBe(
      "Load more (10 remaining)",
    );

    await history.openFilters();
    await history.type.selectOption({ label: "Time" });
    await expect
      .poll(() => history.countLine.textContent())
      .toBe("40 entries matching filters");
    expect(await shownRows()).toBe(40);
    expect(await history.loadMore.count()).toBe(0);

    await history.clearFilters.click();
    await expect.poll(() => history.countLine.textContent()).toBe("60 entries");
    expect(await shownRows()).toBe(50);
    expect(await history.loadMore.textContent()).toBe(
      "Load more (10 remaining)",
    );
    // Clearing leaves the panel open and takes the count off the toggle.
    expect(await history.type.inputValue()).toBe("all");
    expect(await history.filterCount.count()).toBe(0);

    await history.loadMore.click();
    await expect.poll(shownRows).toBe(60);
    expect(await history.loadMore.count()).toBe(0);
    await history.page.context().close();
  });
});

describe("filters and rows", () => {
  let brindle: Brindle;

  beforeAll(async () => {
    brindle = await startBrindle({
      store: path.join(testDataDir, "log-statuses.json"),
    });
  });

  afterAll(async () => {
    await brindle?.stop();
  });

  interface FilterCase {
    name: string;
    client?: string;
    from?: string;
    to?: string;
    status?: string;
    type?: string;
    countLine: string;
    rows: string[];
  }

  const cases: FilterCase[] = [
    {
      name: "no filter lists every entry, newest first",
      countLine: "9 entries",
      rows: [
        "Phone call",
        "Pro bono advice",
        "Planting plan",
        "Site visit",
        "Senior review",
        "Hedge trimming",
        "Trip to the nursery",
        "Lawn care",
        "Weeding",
      ],
    },
    {
      name: "From and To on one day list exactly that day",
      from: "2025-03-05",
      to: "2025-03-05",
      countLine: "2 entries matching filters",
      rows: ["Planting plan", "Site visit"],
    },
    {
      name: "a To before the From lists nothing",
      from: "2025-03-06",
      to: "2025-03-05",
      countLine: "0 entries matching filters",
      rows: [],
    },
    {
      name: "one client",
      client: "Norate Ltd",
      countLine: "1 entry matching filters",
      rows: ["Pro bono advice"],
    },
    {
      name: "status and type together",
      status: "Unbilled",
      type: "Mileage",
      countLine: "1 entry matching filters",
      rows: ["Site visit"],
    },
  ];

  it.each(cases)("$name", async (filter) => {
    const history = await LogHistoryPage.open(browser, brindle);
    await history.openFilters();
    if (filter.client)
      await history.client.selectOption({ label: filter.client });
    if (filter.from) await history.from.fill(filter.from);
    if (filter.to) await history.to.fill(filter.to);
    if (filter.status)
      await history.status.selectOption({ label: filter.status });
    if (filter.type) await history.type.selectOption({ label: filter.type });

    await expect
      .poll(() => history.countLine.textContent())
      .toBe(filter.countLine);
    expect(await history.descriptions()).toEqual(filter.rows);

    const active = [
      filter.client,
      filter.from,
      filter.to,
      filter.status,
      filter.type,
    ].filter((value) => value !== undefined).length;
    if (active === 0) expect(await history.filterCount.count()).toBe(0);
    else expect(await history.filterCount.textContent()).toBe(String(active));
    expect(await history.clearFilters.isVisible()).toBe(active > 0);

    expect(await history.emptyState.isVisible()).toBe(filter.rows.length === 0);
    if (filter.rows.length === 0) {
      expect(await history.emptyState.innerText()).toBe("No entries found");
      expect(
        await history.emptyState.locator("svg").getAttribute("data-icon"),
      ).toBe("clock");
    }
    await history.page.context().close();
  });

  it("shows each row's client, date, work, value and badge, and opens its edit route", async () => {
    const history = await LogHistoryPage.open(browser, brindle);
    const rows = await history.rows();
    expect(rows.find((row) => row.description === "Planting plan")).toEqual({
      kind: "time",
      description: "Planting plan",
      detail: "Acme Ltd · 5 Mar 2025 · 1h 30m",
      value: "£75.00",
      badge: "Unbilled",
      href: "/log/time/t-firstrate/edit",
    });
    expect(rows.find((row) => row.description === "Weeding")?.badge).toBe(
      "Billed",
    );

    await history.list.getByRole("link", { name: /Site visit/ }).click();
    await expect
      .poll(() => new URL(history.page.url()).pathname)
      .toBe("/log/mileage/m-unbilled/edit");
    expect(await new FramePage(history.page).screenHeading.textContent()).toBe(
      "Edit Mileage Entry",
    );

    await history.page.goBack();
    await history.backLink.click();
    await expect.poll(() => new URL(history.page.url()).pathname).toBe("/log");
    await history.page.context().close();
  });

  it("draws every status pill in its theme's colours, readable in both themes", async () => {
    for (const colorScheme of ["light", "dark"] as const) {
      const history = await LogHistoryPage.open(browser, brindle, {
        colorScheme,
      });
      const labels = new Set<string>();
      for (const detailed of [false, true]) {
        await setDetailedEntryStatus(history.page.context(), brindle, detailed);
        await expect
          .poll(async () =>
            (await history.pills()).some(
              (p) => p.label === (detailed ? "Paid" : "Billed"),
            ),
          )
          .toBe(true);
        for (const pill of await history.pills()) {
          labels.add(pill.label);
          // Small bold text: the text's contrast is at least 4.5, and the
          // pill is a tint of its row, never a light patch on a dark row.
          expect(
            pill.text,
            `${colorScheme} ${pill.label}`,
          ).toBeGreaterThanOrEqual(4.5);
          expect(pill.pill, `${colorScheme} ${pill.label}`).toBeLessThan(1.6);
        }
      }
      await setDetailedEntryStatus(history.page.context(), brindle, false);
      expect([...labels].sort()).toEqual([
        "Billed",
        "Draft",
        "Paid",
        "Printed",
        "Sent",
        "Unbilled",
      ]);
      await history.page.context().close();
    }
  });

  it("keeps the chosen status when the detailed status is switched, and lists by the new rule", async () => {
    const history = await LogHistoryPage.open(browser, brindle);
    await history.openFilters();
    expect(await history.statusOptions()).toEqual([
      "All",
      "Unbilled",
      "Billed",
    ]);
    await history.status.selectOption({ label: "Billed" });
    await expect
      .poll(() => history.countLine.textContent())
      .toBe("5 entries matching filters");

    await setDetailedEntryStatus(history.page.context(), brindle, true);
    try {
      // Work on the void invoice counts as unbilled now.
      await expect
        .poll(() => history.countLine.textContent())
        .toBe("4 entries matching filters");
      expect(
        (await history.rows()).map(({ description, badge }) => [
          description,
          badge,
        ]),
      ).toEqual([
        ["Senior review", "Draft"],
        ["Hedge trimming", "Sent"],
        ["Trip to the nursery", "Printed"],
        ["Lawn care", "Paid"],
      ]);
      expect(await history.chosenStatus()).toBe("Billed");
      expect(await history.statusOptions()).toEqual(
        expect.arrayContaining(["Draft", "Printed", "Sent", "Paid"]),
      );
    } finally {
      await setDetailedEntryStatus(history.page.context(), brindle, false);
    }
    await history.page.context().close();
  });
});
