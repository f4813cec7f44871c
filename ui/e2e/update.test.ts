import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FramePage } from "./pages/frame";
import { FullWindowPage } from "./pages/fullWindow";
import { openReports } from "./pages/reportsScreen";
import { SplashPage } from "./pages/splash";
import { UpdateBannerPage } from "./pages/updateBanner";
import type { Brindle } from "./support/brindle";
import { openBrindle } from "./support/browser";
import { useSession } from "./support/session";

const session = useSession();

// The publisher's update document, served by the test; each server started
// here is pointed at it through BRINDLE_UPDATE_URL.
let document: unknown = { version: "1.6.0" };
let requests: { userAgent?: string; cacheControl?: string }[] = [];
let site: Server;
let documentUrl = "";

beforeAll(async () => {
  site = createServer((request, response) => {
    requests.push({
      userAgent: request.headers["user-agent"],
      cacheControl: request.headers["cache-control"],
    });
    response.writeHead(200, { "Content-Type": "application/json" });
    response.end(JSON.stringify(document));
  });
  await new Promise<void>((resolve) => site.listen(0, "127.0.0.1", resolve));
  documentUrl = `http://127.0.0.1:${(site.address() as AddressInfo).port}/version.json`;
});

afterAll(async () => {
  await new Promise((resolve) => site.close(resolve));
});

async function withUpdates(
  announced: unknown,
  address: string,
  body: (brindle: Brindle) => Promise<void>,
): Promise<void> {
  document = announced;
  requests = [];
  const before = process.env.BRINDLE_UPDATE_URL;
  process.env.BRINDLE_UPDATE_URL = address;
  try {
    await session.withBrindle({}, body);
  } finally {
    if (before === undefined) delete process.env.BRINDLE_UPDATE_URL;
    else process.env.BRINDLE_UPDATE_URL = before;
  }
}

const download = "https://brindle.example/download";

describe("update notice", () => {
  it("announces a newer version with a link, stays dismissed in the frame and returns after a print view", async () => {
    await withUpdates(
      { version: "1.7.0", url: download },
      documentUrl,
      async (brindle) => {
        const page = await openReports(
          session.browser,
          brindle,
          "?section=invoices",
        );
        const banner = new UpdateBannerPage(page);
        await banner.root.waitFor();
        expect(await banner.text.innerText()).toBe("Version 1.7.0 available");
        // In a browser, an ordinary link to the publisher's page.
        expect(await banner.updateLink.getAttribute("href")).toBe(download);
        expect(requests).toEqual([
          { userAgent: "Brindle/1.6.0", cacheControl: "no-cache" },
        ]);

        // Dismissed, it stays away while the frame is shown: other screens, the same page.
        await page.evaluate(() => {
          (window as { stayed?: boolean }).stayed = true;
        });
        await banner.dismiss.click();
        await banner.root.waitFor({ state: "detached" });
        const frame = new FramePage(page);
        await frame.tab("Log").click();
        await expect.poll(() => frame.path()).toBe("/log");
        expect(await banner.root.count()).toBe(0);
        // The print view, reached within the page as its links reach it.
        await page.evaluate(() => {
          history.pushState(
            null,
            "",
            "/reports/print?type=invoices&fy=2025&fm=4&fd=6",
          );
          dispatchEvent(new PopStateEvent("popstate"));
        });
        const print = new FullWindowPage(page);
        await print.heading.waitFor();
        expect(await banner.root.count()).toBe(0);

        // Back from the print view, the frame is shown afresh: the banner is back.
        await page.getByRole("link", { name: "Back to Reports" }).click();
        await banner.root.waitFor();
        expect(
          await page.evaluate(() => (window as { stayed?: boolean }).stayed),
        ).toBe(true);

        // A page opened later learns the notice from the stream's replay, with no check of its own.
        const later = await openBrindle(session.browser, brindle);
        await new SplashPage(later).dismiss();
        await new UpdateBannerPage(later).root.waitFor();
        expect(requests).toHaveLength(1);
        await later.context().close();
        await page.context().close();
      },
    );
  });

  it("opens the page through the desktop host's URL opener in the window", async () => {
    await withUpdates(
      { version: "2.0", url: download },
      documentUrl,
      async (brindle) => {
        const context = await session.browser.newContext();
        await context.addInitScript(() => {
          const opened: unknown[] = [];
          Object.assign(window, {
            opened,
            __BRINDLE_HOST__: {
              invoke: (command: string, args: unknown) => {
                opened.push({ command, args });
                return Promise.resolve(null);
              },
              listen: () => Promise.resolve(1),
              unlisten: () => Promise.resolve(),
            },
          });
        });
        const page = await context.newPage();
        await page.goto(brindle.url);
        await new SplashPage(page).dismiss();
        const banner = new UpdateBannerPage(page);
        await banner.root.waitFor();
        expect(await banner.text.innerText()).toBe("Version 2.0 available");
        const where = page.url();
        await banner.updateLink.click();
        await expect
          .poll(() =>
            page.evaluate(() => (window as { opened?: unknown[] }).opened),
          )
          .toEqual([{ command: "open_url", args: { url: download } }]);
        expect(page.url()).toBe(where);
        expect(context.pages()).toHaveLength(1);
        await context.close();
      },
    );
  });

  it("shows no link when the document names no page", async () => {
    await withUpdates({ version: "1.7.0" }, documentUrl, async (brindle) => {
      const page = await openBrindle(session.browser, brindle);
      await new SplashPage(page).dismiss();
      const banner = new UpdateBannerPage(page);
      await banner.root.waitFor();
      expect(await banner.text.innerText()).toBe("Version 1.7.0 available");
      expect(await banner.updateLink.count()).toBe(0);
      await page.context().close();
    });
  });

  it("says on the About screen whether this build looks for updates, and without an address asks nothing", async () => {
    await withUpdates({ version: "1.7.0" }, "", async (brindle) => {
      const page = await openBrindle(session.browser, brindle, {
        path: "/settings/about",
      });
      await new SplashPage(page).dismiss();
      await page
        .getByText(
          "Updates come from your system's package manager; Brindle does not look for them itself.",
        )
        .waitFor();
      await page.goto(brindle.origin + "/dashboard");
      await new FramePage(page).screenHeading.waitFor();
      expect(await new UpdateBannerPage(page).root.count()).toBe(0);
      expect(requests).toEqual([]);
      await page.context().close();
    });
    await withUpdates({ version: "1.6.0" }, documentUrl, async (brindle) => {
      const page = await openBrindle(session.browser, brindle, {
        path: "/settings/about",
      });
      await new SplashPage(page).dismiss();
      await page
        .getByText(
          "Brindle looks for a newer version when it starts and every hour.",
        )
        .waitFor();
      expect(await new UpdateBannerPage(page).root.count()).toBe(0);
      await page.context().close();
    });
  });
});
