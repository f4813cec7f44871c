import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FramePage } from "./pages/frame";
import { FullWindowPage } from "./pages/fullWindow";
import { NotFoundPage } from "./pages/notFound";
import { SplashPage } from "./pages/splash";
import { type Brindle, startBrindle } from "./support/brindle";
import { launchBrowser, openBrindle } from "./support/browser";

let browser: Browser;
let brindle: Brindle;
let page: Page;
let frame: FramePage;

async function visit(path: string): Promise<void> {
  await page.goto(brindle.origin + path);
  await page.getByRole("heading", { level: 1 }).waitFor();
}

beforeAll(async () => {
  browser = await launchBrowser();
  brindle = await startBrindle();
  page = await openBrindle(browser, brindle);
  // One tab for the whole file: the splash, once dismissed, stays away.
  await new SplashPage(page).dismiss();
  frame = new FramePage(page);
});

afterAll(async () => {
  await brindle?.stop();
  await browser?.close();
});

describe("routes", () => {
  const cases = [
    { path: "/invoices/history", heading: "Invoice History", tab: "Invoices" },
    { path: "/invoices/new", heading: "New Invoice", tab: "Invoices" },
    { path: "/log/history", heading: "Log History", tab: "Log" },
    { path: "/log/new?type=mileage", heading: "Log Mileage", tab: "Log" },
    { path: "/settings/company", heading: "Company Profile", tab: "Settings" },
    { path: "/expenses/history", heading: "Expense History", tab: "Expenses" },
    { path: "/reports?section=invoices", heading: "Reports", tab: "Reports" },
  ];

  it.each(cases)(
    "$path shows $heading under $tab",
    async ({ path, heading, tab }) => {
      await visit(path);
      expect(await frame.screenHeading.textContent()).toBe(heading);
      expect(await frame.activeTab.innerText()).toBe(tab);
    },
  );

  it.each([
    {
      path: "/reports/print?type=invoices&fy=2025&fm=4&fd=6",
      heading: "Invoice Detail",
    },
    { path: "/oauth/callback?error=access_denied", heading: "Signing in" },
  ])("$path fills the window without the frame", async ({ path, heading }) => {
    await visit(path);
    const screen = new FullWindowPage(page);
    expect(await screen.heading.textContent()).toBe(heading);
    expect(await screen.header.count()).toBe(0);
    expect(await screen.tabBar.count()).toBe(0);
  });

  it("shows Page not found for an unknown path, with a way back to the dashboard", async () => {
    await visit("/nowhere/at/all");
    const notFound = new NotFoundPage(page);
    expect(await notFound.heading.isVisible()).toBe(true);
    expect(await frame.tabBar.isVisible()).toBe(true);

    await notFound.dashboardLink.click();
    await expect.poll(() => frame.path()).toBe("/dashboard");
    expect(await frame.screenHeading.textContent()).toBe("Dashboard");
  });

  it("shows the same screen after a reload", async () => {
    await visit("/reports");
    await page.reload();
    await frame.screenHeading.waitFor();
    expect(frame.path()).toBe("/reports");
    expect(await frame.screenHeading.textContent()).toBe("Reports");
  });
});

describe("tab bar", () => {
  it("navigates inside the page and adds history entries", async () => {
    await visit("/dashboard");
    // Marks this document: a full page load would lose the mark.
    await page.evaluate(() => {
      document.documentElement.dataset.sameDocument = "yes";
    });
    const before = await page.evaluate(() => window.history.length);

    await frame.tab("Clients").click();
    await expect.poll(() => frame.path()).toBe("/clients");
    expect(await frame.screenHeading.textContent()).toBe("Clients");
    expect(await frame.activeTab.innerText()).toBe("Clients");

    await frame.tab("Settings").click();
    await expect.poll(() => frame.path()).toBe("/settings");
    expect(await page.evaluate(() => window.history.length)).toBe(before + 2);

    await page.goBack();
    await expect.poll(() => frame.path()).toBe("/clients");
    await expect.poll(() => frame.screenHeading.textContent()).toBe("Clients");
    expect(
      await page.evaluate(() => document.documentElement.dataset.sameDocument),
    ).toBe("yes");
  });
});
