import type { Locator, Page } from "playwright-core";

/** A screen that fills the window without the frame (print views, sign-in landing). */
export class FullWindowPage {
  readonly heading: Locator;
  readonly header: Locator;
  readonly tabBar: Locator;

  constructor(page: Page) {
    this.heading = page.getByRole("heading", { level: 1 });
    this.header = page.getByRole("banner");
    this.tabBar = page.getByRole("navigation", { name: "Main" });
  }
}
