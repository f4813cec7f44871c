import type { Locator, Page } from "playwright-core";

export class NotFoundPage {
  readonly heading: Locator;
  readonly dashboardLink: Locator;

  constructor(page: Page) {
    this.heading = page.getByRole("heading", { name: "Page not found" });
    this.dashboardLink = page.getByRole("link", {
      name: "Go to the dashboard",
    });
  }
}
