import type { Locator, Page } from "playwright-core";

export class SplashPage {
  readonly root: Locator;
  readonly heading: Locator;
  readonly version: Locator;

  constructor(page: Page) {
    this.root = page.getByRole("button", { name: /Welcome to Brindle/ });
    this.heading = this.root.getByText("Welcome to Brindle");
    this.version = this.root.getByText(/^Version /);
  }

  async dismiss(how: "click" | "Enter" | " " = "click"): Promise<void> {
    if (how === "click") await this.root.click();
    else await this.root.press(how);
    await this.root.waitFor({ state: "detached" });
  }
}
