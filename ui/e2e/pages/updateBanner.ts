import type { Locator, Page } from "playwright-core";

/** The frame's banner announcing a newer version. */
export class UpdateBannerPage {
  readonly root: Locator;
  readonly text: Locator;
  readonly updateLink: Locator;
  readonly dismiss: Locator;

  constructor(page: Page) {
    this.root = page.getByRole("region", { name: "Update available" });
    this.text = this.root.locator("p");
    this.updateLink = this.root.getByRole("link", { name: "Update" });
    this.dismiss = this.root.getByRole("button", { name: "Dismiss" });
  }
}
