import type { Locator, Page } from "playwright-core";

/** Settings → Connections, and the callback screen a browser sign-in returns to. */
export class ConnectionsPage {
  readonly heading: Locator;
  readonly account: Locator;
  readonly connect: Locator;
  readonly connecting: Locator;
  readonly disconnect: Locator;
  readonly error: Locator;
  readonly callbackMessage: Locator;
  readonly backToConnections: Locator;

  constructor(readonly page: Page) {
    this.heading = page.getByRole("heading", { level: 1, name: "Connections" });
    this.account = page.locator(".connections-account");
    this.connect = page.getByRole("button", { name: "Connect Google Account" });
    this.connecting = page.getByRole("button", { name: "Connecting…" });
    this.disconnect = page.getByRole("button", { name: "Disconnect" });
    this.error = page.locator(".connections-error");
    this.callbackMessage = page.locator(".oauth-callback__error");
    this.backToConnections = page.getByRole("button", {
      name: "Back to Connections",
    });
  }

  path(): string {
    return new URL(this.page.url()).pathname;
  }
}
