import type { Locator, Page } from "playwright-core";

/** A due-for-invoicing row as read from the screen. */
export interface DueRowText {
  name: string;
  state: string;
  tone: string;
  unbilled: string;
  href: string;
}

/** The home screen at /dashboard. */
export class DashboardPage {
  readonly heading: Locator;
  readonly year: Locator;
  readonly dueRows: Locator;
  readonly emptyBox: Locator;
  readonly chart: Locator;
  readonly legendButtons: Locator;

  constructor(readonly page: Page) {
    this.heading = page.getByRole("heading", { level: 1, name: "Dashboard" });
    this.year = page.locator(".dashboard__year");
    this.dueRows = page.locator(".dashboard-due__row");
    this.emptyBox = page.locator(".dashboard-empty");
    this.chart = page.locator(".line-chart__drawing");
    this.legendButtons = page.locator(".line-chart__client");
  }

  /** Waits until the figures have loaded. */
  async loaded(): Promise<void> {
    await this.page.locator(".dashboard-cards").waitFor();
  }

  card(caption: "Paid" | "Outstanding" | "Unbilled"): Locator {
    return this.page.getByRole("button", { name: new RegExp(`^${caption}`) });
  }

  async cardAmount(caption: "Paid" | "Outstanding" | "Unbilled") {
    return this.card(caption).locator(".dashboard-card__amount").textContent();
  }

  switch(label: "Cumulative" | "Per Client"): Locator {
    return this.page.getByRole("switch", { name: label });
  }

  async readDueRows(): Promise<DueRowText[]> {
    return this.dueRows.evaluateAll((rows) =>
      rows.map((row) => {
        const text = (selector: string) =>
          row.querySelector(selector)?.textContent ?? "";
        const state = row.querySelector(".dashboard-due__state");
        return {
          name: text(".dashboard-due__name"),
          state: text(".dashboard-due__state"),
          tone:
            Array.from(state?.classList ?? [])
              .find((name) => name.startsWith("dashboard-due__state--"))
              ?.replace("dashboard-due__state--", "") ?? "",
          unbilled: text(".dashboard-due__pence"),
          href: row.getAttribute("href") ?? "",
        };
      }),
    );
  }

  /** Each drawn series: its label and its opacity as set. */
  async readSeries(): Promise<{ label: string; opacity: string }[]> {
    return this.chart.locator("polyline").evaluateAll((lines) =>
      lines.map((line) => ({
        label: line.getAttribute("data-series") ?? "",
        opacity: (line as SVGElement).style.opacity,
      })),
    );
  }

  async legendOpacities(): Promise<string[]> {
    return this.legendButtons.evaluateAll((buttons) =>
      buttons.map((button) => (button as HTMLElement).style.opacity),
    );
  }
}
