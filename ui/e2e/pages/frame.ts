import type { Locator, Page } from "playwright-core";

/** The header, screen area and tab bar around the in-frame screens. */
export class FramePage {
  readonly page: Page;
  readonly header: Locator;
  readonly companyName: Locator;
  readonly tabBar: Locator;
  readonly tabs: Locator;
  readonly activeTab: Locator;
  readonly screenHeading: Locator;
  readonly upgradeOverlay: Locator;
  readonly syncStrip: Locator;
  readonly changesBanner: Locator;
  readonly syncFailure: Locator;
  readonly keptCopyBanner: Locator;

  constructor(page: Page) {
    this.page = page;
    this.header = page.getByRole("banner");
    this.companyName = this.header.locator(".header__name");
    this.tabBar = page.getByRole("navigation", { name: "Main" });
    this.tabs = this.tabBar.getByRole("link");
    this.activeTab = this.tabBar.locator('[aria-current="page"]');
    this.screenHeading = page.locator("main h1");
    this.upgradeOverlay = page.locator("#upgrade-overlay");
    this.syncStrip = page.locator(".sync-strip");
    this.changesBanner = page.getByRole("region", {
      name: "Changes from another device",
    });
    this.syncFailure = page.getByRole("region", { name: "Sync failed" });
    this.keptCopyBanner = page.getByRole("region", {
      name: "A copy of this device's changes was kept",
    });
  }

  tab(label: string): Locator {
    return this.tabBar.getByRole("link", { name: label, exact: true });
  }

  path(): string {
    return new URL(this.page.url()).pathname;
  }

  /** The computed colour of a CSS property of the page body. */
  bodyStyle(property: "backgroundColor" | "color"): Promise<string> {
    return this.page.evaluate(
      (name) => getComputedStyle(document.body)[name],
      property,
    );
  }
}
