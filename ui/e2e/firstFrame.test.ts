// The frame (company name and logo) comes inside the page for a signed-in
// window, so the first screen needs no request of its own.
import { request } from "node:http";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DashboardPage } from "./pages/dashboard";
import { FramePage } from "./pages/frame";
import { type Brindle, startBrindle } from "./support/brindle";
import { launchBrowser, openBrindle } from "./support/browser";
import { StoreDocument } from "./support/storeDocument";

// Text that would end the data element, and run, if it were written as is.
const hostileName =
  "</script><script>window.injected = true</script> Smith & <Sons>";

function storeWithCompanyName(name: string) {
  const document = new StoreDocument().build();
  document.data.tables.push({
    name: "companyProfile",
    schema: "id",
    rowCount: 1,
  });
  document.data.data.push({
    tableName: "companyProfile",
    inbound: true,
    rows: [{ id: 1, name }],
  });
  return document;
}

function getPage(brindle: Brindle): Promise<string> {
  return new Promise((resolve, reject) => {
    const req = request(
      { host: "127.0.0.1", port: brindle.port, path: "/dashboard" },
      (res) => {
        let body = "";
        res.setEncoding("utf8");
        res.on("data", (chunk: string) => (body += chunk));
        res.on("end", () => resolve(body));
      },
    );
    req.on("error", reject);
    req.end();
  });
}

let browser: Browser;
let brindle: Brindle;

beforeAll(async () => {
  browser = await launchBrowser();
  brindle = await startBrindle({ store: storeWithCompanyName(hostileName) });
});

afterAll(async () => {
  await brindle?.stop();
  await browser?.close();
});

describe("the first frame in the page", () => {
  it("shows the stored company name, as text, with no request for the frame", async () => {
    const context = await browser.newContext();
    // Without the frame in the page, start-up could not get past this.
    await context.route("**/api/frame", (route) => route.abort());
    const page = await context.newPage();
    await page.goto(brindle.url);
    const frame = new FramePage(page);
    await frame.screenHeading.waitFor();
    expect(await frame.screenHeading.textContent()).toBe("Dashboard");
    expect(await frame.companyName.textContent()).toBe(hostileName);
    expect(await page.evaluate(() => "injected" in window)).toBe(false);
    // The launch's address answered with the page and the cookie at once;
    // the token is gone from the address.
    expect(new URL(page.url()).search).toBe("");
    await context.close();
  });

  it("brings the dashboard's figures, drawn before the screen's own request answers", async () => {
    const context = await browser.newContext();
    // The screen's own request is held unanswered.
    let held = 0;
    await context.route("**/api/dashboard?*", () => {
      held += 1;
    });
    const page = await context.newPage();
    await page.goto(brindle.url);
    const dashboard = new DashboardPage(page);
    await dashboard.loaded();
    expect(await dashboard.cardAmount("Paid")).toBe("£0.00");
    expect(held).toBeGreaterThan(0);
    await context.close();
  });

  it("is left out of the page for a request that is not signed in", async () => {
    const page = await getPage(brindle);
    expect(page).toContain('<div id="root">');
    expect(page).not.toContain("Smith");
    expect(page).toContain('id="first-view"></script>');
  });

  it("is asked for when the page had none", async () => {
    const page = await openBrindle(browser, brindle);
    const frame = new FramePage(page);
    await frame.screenHeading.waitFor();
    // A page without the data, as a second tab opened from a saved copy would be.
    await page.route(brindle.origin + "/dashboard", async (route) => {
      const answer = await route.fetch();
      const body = (await answer.text()).replace(
        /(<script type="application\/json" id="first-frame">)[^<]*/,
        "$1",
      );
      await route.fulfill({ response: answer, body });
    });
    await page.reload();
    await frame.screenHeading.waitFor();
    expect(await frame.companyName.textContent()).toBe(hostileName);
    await page.context().close();
  });
});
