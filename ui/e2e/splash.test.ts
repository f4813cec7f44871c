import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FramePage } from "./pages/frame";
import { SplashPage } from "./pages/splash";
import { type Brindle, startBrindle } from "./support/brindle";
import { launchBrowser, openBrindle } from "./support/browser";

let browser: Browser;
let brindle: Brindle;

beforeAll(async () => {
  browser = await launchBrowser();
  brindle = await startBrindle();
});

afterAll(async () => {
  await brindle?.stop();
  await browser?.close();
});

describe("welcome splash", () => {
  it.each(["click", "Enter", " "] as const)(
    'is dismissed by "%s" and stays away on reload, but greets a new window',
    async (how) => {
      const page = await openBrindle(browser, brindle);
      const splash = new SplashPage(page);
      await splash.root.waitFor();
      if (how !== "click") {
        // It takes the focus, so the key works without a click first.
        expect(
          await splash.root.evaluate(
            (element) => element === document.activeElement,
          ),
        ).toBe(true);
      }
      await splash.dismiss(how);

      await page.reload();
      const frame = new FramePage(page);
      await frame.screenHeading.waitFor();
      expect(await splash.root.count()).toBe(0);

      const newWindow = await openBrindle(browser, brindle);
      await new SplashPage(newWindow).root.waitFor();
      await newWindow.context().close();
      await page.context().close();
    },
  );
});
