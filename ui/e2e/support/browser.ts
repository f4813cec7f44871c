import {
  type Browser,
  type BrowserContextOptions,
  type Page,
  chromium,
} from "playwright-core";
import type { Brindle } from "./brindle";

// Debian's Chromium; no browser is ever downloaded for the tests.
const chromiumPath = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--no-first-run",
      "--disable-sync",
      "--disable-quic",
    ],
  });
}

/**
 * Opens the printed address in a new browser context (a fresh window: no
 * cookie, no session storage), which signs the context in, then goes to
 * `path` when one is given.
 */
export async function openBrindle(
  browser: Browser,
  brindle: Brindle,
  options: { path?: string; context?: BrowserContextOptions } = {},
): Promise<Page> {
  const context = await browser.newContext(options.context);
  const page = await context.newPage();
  await page.goto(brindle.url);
  if (options.path !== undefined)
    await page.goto(brindle.origin + options.path);
  return page;
}
