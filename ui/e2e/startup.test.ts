import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FramePage } from "./pages/frame";
import { SplashPage } from "./pages/splash";
import { type Brindle, startBrindle } from "./support/brindle";
import { launchBrowser, openBrindle } from "./support/browser";

const light = "rgb(255, 255, 255)";
const dark = "rgb(15, 23, 42)";

let browser: Browser;

beforeAll(async () => {
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
});

describe("first launch", () => {
  let brindle: Brindle;

  beforeAll(async () => {
    brindle = await startBrindle();
  });

  afterAll(async () => {
    await brindle?.stop();
  });

  it("shows the splash over the dashboard, then an empty header and the tab bar", async () => {
    const page = await openBrindle(browser, brindle);
    const splash = new SplashPage(page);
    const frame = new FramePage(page);

    await splash.root.waitFor();
    expect(await splash.heading.textContent()).toBe("Welcome to Brindle");
    expect(await splash.version.textContent()).toBe("Version 1.6.0");
    // The logo comes with the script: the first screen waits for no image.
    expect(await splash.root.locator("svg").count()).toBe(1);
    const images = await page.evaluate(
      () =>
        performance
          .getEntriesByType("resource")
          .filter(
            (entry) =>
              (entry as PerformanceResourceTiming).initiatorType === "img",
          ).length,
    );
    expect(images).toBe(0);
    // The dashboard is already mounted beneath the splash.
    expect(frame.path()).toBe("/dashboard");
    expect(await frame.screenHeading.textContent()).toBe("Dashboard");

    await splash.dismiss();
    expect((await frame.header.innerText()).trim()).toBe("Powered by Brindle");
    expect(await frame.header.locator("img").count()).toBe(0);
    expect(await frame.tabs.allInnerTexts()).toEqual([
      "Home",
      "Log",
      "Clients",
      "Invoices",
      "Reports",
      "Expenses",
      "Settings",
    ]);
    expect(await frame.activeTab.innerText()).toBe("Home");
    expect(await frame.upgradeOverlay.isVisible()).toBe(false);
    await page.context().close();
  });

  it('lands on "/dashboard" from "/" without a history entry for "/"', async () => {
    const signedIn = await openBrindle(browser, brindle);
    const context = signedIn.context();
    // New tabs of the same window: signed in, each with a history of its own.
    // The one opened straight at the dashboard gives the history length to expect.
    const direct = await context.newPage();
    await direct.goto(brindle.origin + "/dashboard");
    await new FramePage(direct).screenHeading.waitFor();
    const expectedLength = await direct.evaluate(() => window.history.length);

    const page = await context.newPage();
    await page.goto(brindle.origin + "/");
    const frame = new FramePage(page);
    await frame.screenHeading.waitFor();
    expect(frame.path()).toBe("/dashboard");
    expect(await frame.screenHeading.textContent()).toBe("Dashboard");
    expect(await page.evaluate(() => window.history.length)).toBe(
      expectedLength,
    );
    await context.close();
  });
});

describe("theme", () => {
  const cases = [
    {
      name: "a legacy light flag wins over a dark system appearance",
      prefs: { "brindle-dark": "0" },
      colorScheme: "dark",
      background: light,
      stored: "light",
    },
    {
      name: "a legacy dark flag wins over a light system appearance",
      prefs: { "brindle-dark": "1" },
      colorScheme: "light",
      background: dark,
      stored: "dark",
    },
    {
      name: "the system setting follows a dark system appearance",
      prefs: { "brindle-theme": "system" },
      colorScheme: "dark",
      background: dark,
      stored: "system",
    },
    {
      name: "a chosen light theme wins over a dark system appearance",
      prefs: { "brindle-theme": "light" },
      colorScheme: "dark",
      background: light,
      stored: "light",
    },
  ] as const;

  it.each(cases)(
    "$name",
    async ({ prefs, colorScheme, background, stored }) => {
      const brindle = await startBrindle({ prefs });
      try {
        const page = await openBrindle(browser, brindle, {
          context: { colorScheme },
        });
        const frame = new FramePage(page);
        await frame.screenHeading.waitFor();

        expect(await frame.bodyStyle("backgroundColor")).toBe(background);
        const storedPrefs = await brindle.readPrefs();
        expect(storedPrefs["brindle-theme"]).toBe(stored);
        expect(storedPrefs).not.toHaveProperty("brindle-dark");
        await page.context().close();
      } finally {
        await brindle.stop();
      }
    },
  );

  it('follows the system appearance while the page is open and the theme is "system"', async () => {
    const brindle = await startBrindle();
    try {
      const page = await openBrindle(browser, brindle, {
        context: { colorScheme: "light" },
      });
      const frame = new FramePage(page);
      await frame.screenHeading.waitFor();
      expect(await frame.bodyStyle("backgroundColor")).toBe(light);

      await page.emulateMedia({ colorScheme: "dark" });
      await expect.poll(() => frame.bodyStyle("backgroundColor")).toBe(dark);
      await page.emulateMedia({ colorScheme: "light" });
      await expect.poll(() => frame.bodyStyle("backgroundColor")).toBe(light);
      await page.context().close();
    } finally {
      await brindle.stop();
    }
  });
});
