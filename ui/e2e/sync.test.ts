import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { FramePage } from "./pages/frame";
import { SplashPage } from "./pages/splash";
import { type Brindle, startBrindle } from "./support/brindle";
import { openBrindle } from "./support/browser";
import { FakeSync, type JobJson, type SyncStateJson } from "./support/fakeSync";
import { useSession } from "./support/session";

// The server answers sync only with a Google account connected, so the page
// stands in for it: FakeSync answers the event stream and the sync routes.
const session = useSession();
let brindle: Brindle;

beforeAll(async () => {
  brindle = await startBrindle();
});

afterAll(async () => {
  await brindle?.stop();
});

async function openWithSync(
  path = "/dashboard",
  prepare?: (page: Page) => Promise<unknown>,
) {
  const page = await openBrindle(session.browser, brindle);
  await prepare?.(page);
  const fake = await FakeSync.install(page);
  await page.goto(brindle.origin + path);
  await new SplashPage(page).dismiss();
  return { page, fake, frame: new FramePage(page) };
}

/** The colour the browser computes for a CSS colour text. */
function computed(page: Page, colour: string): Promise<string> {
  return page.evaluate((value) => {
    const probe = document.createElement("div");
    probe.style.color = value;
    document.body.append(probe);
    const result = getComputedStyle(probe).color;
    probe.remove();
    return result;
  }, colour);
}

const on = (
  status: SyncStateJson["status"],
  more: Partial<SyncStateJson> = {},
): SyncStateJson => ({ status, coordinator: true, ...more });

describe("the sync strip", () => {
  it("shows each state's colour under the header, pulses while data moves, and is absent when idle, available or without sync", async () => {
    const { page, fake, frame } = await openWithSync();
    const blue = "oklch(70.7% .165 254.624)";
    const green = "oklch(79.2% .209 151.711)";
    const red = "oklch(70.4% .191 22.216)";
    const failure = "Changes not synced yet: Drive sync push failed: 503";
    // Each absent case follows a present one, so its going is seen.
    const steps: [SyncStateJson, string | undefined][] = [
      [on("pushing"), blue],
      [on("idle"), undefined],
      [on("pulling"), blue],
      [on("available"), undefined],
      [on("synced"), green],
      [on("error", { error: failure }), red],
      [{ status: "pushing", coordinator: false }, undefined],
    ];
    for (const [state, colour] of steps) {
      const step = `${state.status}, coordinator ${state.coordinator}`;
      fake.set(state);
      if (colour === undefined) {
        await frame.syncStrip.waitFor({ state: "detached" });
        continue;
      }
      await expect
        .poll(() => frame.syncStrip.getAttribute("data-status"))
        .toBe(state.status);
      const style = await frame.syncStrip.evaluate((strip) => {
        const { backgroundColor, animationName, animationDuration } =
          getComputedStyle(strip);
        return { backgroundColor, animationName, animationDuration };
      });
      expect(style.backgroundColor, step).toBe(await computed(page, colour));
      if (colour === blue) {
        expect(style.animationName, step).not.toBe("none");
        expect(style.animationDuration, step).toBe("2s");
      } else {
        expect(style.animationName, step).toBe("none");
      }
      if (state.error !== undefined) {
        expect(await frame.syncStrip.getAttribute("title")).toBe(failure);
      }
      const strip = await frame.syncStrip.boundingBox();
      const header = await frame.header.boundingBox();
      expect(strip?.height, step).toBe(2);
      expect(strip?.y, step).toBe((header?.y ?? 0) + (header?.height ?? 0));
      expect(strip?.width, step).toBe(page.viewportSize()?.width);
    }
    await page.context().close();
  });
});

describe("the sync banners", () => {
  it("offer the changes until dismissed and again once they come back, and tell of a kept copy with the way to Settings", async () => {
    const { page, fake, frame } = await openWithSync();
    const banner = frame.changesBanner;
    fake.set(on("available"));
    await banner.waitFor();
    expect(await banner.locator("p").textContent()).toBe(
      "Changes from another device available",
    );
    expect(
      await banner
        .locator('[data-icon="sync"]')
        .evaluate((icon) => getComputedStyle(icon).color),
    ).toBe(await computed(page, "#f59e0b"));
    expect(await banner.getByRole("button", { name: "Sync now" }).count()).toBe(
      1,
    );

    await banner.getByRole("button", { name: "Dismiss" }).click();
    await banner.waitFor({ state: "detached" });
    // The state is replayed on each connection; the dismissal holds.
    await fake.connected();
    expect(await banner.count()).toBe(0);
    fake.set(on("idle"));
    await fake.connected();
    fake.set(on("available"));
    await banner.waitFor();

    fake.set(on("idle", { keptCopy: "brindle-kept-2026-03-02T09-15-00.json" }));
    await banner.waitFor({ state: "detached" });
    const kept = frame.keptCopyBanner;
    await kept.waitFor();
    expect(await kept.locator("p").textContent()).toContain(
      "This device had changes that were not synced. A copy was kept",
    );
    await kept.getByRole("link", { name: "Find it in Settings" }).click();
    await expect.poll(() => page.url()).toContain("/settings?section=data");
    const data = page.getByRole("heading", { name: "Data", exact: true });
    await expect
      .poll(async () => (await data.boundingBox())?.y ?? -1)
      .toBeLessThan(page.viewportSize()?.height ?? 0);
    await expect
      .poll(async () => (await data.boundingBox())?.y ?? -1)
      .toBeGreaterThan(0);
    await kept.getByRole("button", { name: "Dismiss" }).click();
    await kept.waitFor({ state: "detached" });
    await page.context().close();
  });

  it("pull on Sync now with the progress in the banner, show a failed pull there, and go once a pull succeeds", async () => {
    const { page, fake, frame } = await openWithSync();
    const banner = frame.changesBanner;
    const pull = (id: string, more: Partial<JobJson> = {}): JobJson => ({
      id,
      kind: "pull",
      phase: "Downloading changes",
      done: 0,
      total: 4_000_000,
      unit: "bytes",
      status: "running",
      ...more,
    });
    fake.set(on("available"));
    fake.pullJob = pull("p1");
    await banner.getByRole("button", { name: "Sync now" }).click();
    const syncing = banner.getByRole("button", { name: "Syncing…" });
    await syncing.waitFor();
    expect(await syncing.isDisabled()).toBe(true);
    expect(await banner.getByRole("button", { name: "Dismiss" }).count()).toBe(
      0,
    );

    // The banner stays with its progress while the status is "pulling".
    fake.set(on("pulling"));
    fake.job(pull("p1", { done: 1_000_000 }));
    const bar = banner.getByRole("progressbar");
    await expect.poll(() => bar.getAttribute("aria-valuenow")).toBe("1000000");
    expect(await banner.getByRole("status").textContent()).toBe(
      "Downloading changes",
    );
    expect(await page.locator(".running-jobs .job-progress").count()).toBe(0);

    const refused = "Drive sync pull failed: 503";
    fake.job(
      pull("p1", {
        status: "failed",
        error: { code: "refused_by_service", message: refused },
      }),
    );
    fake.set(on("error", { error: refused }));
    await frame.syncFailure.waitFor();
    expect(await frame.syncFailure.getByRole("alert").textContent()).toBe(
      refused,
    );
    expect(await banner.count()).toBe(0);
    await frame.syncFailure.getByRole("button", { name: "Dismiss" }).click();
    await frame.syncFailure.waitFor({ state: "detached" });

    // The pull ends before the status has left "available": no flash of the banner.
    fake.set(on("available"));
    fake.pullJob = pull("p2");
    await banner.getByRole("button", { name: "Sync now" }).click();
    await syncing.waitFor();
    fake.job(pull("p2", { status: "succeeded", result: {} }));
    await banner.waitFor({ state: "detached" });
    await fake.connected();
    expect(await banner.count()).toBe(0);
    fake.replaced();
    fake.set(on("idle"));
    await fake.connected();
    expect(await banner.count()).toBe(0);
    expect(await frame.syncFailure.count()).toBe(0);
    expect(fake.pulls).toBe(2);
    await page.context().close();
  });
});

describe("the Connections screen's sync line", () => {
  it("shows the server's line, and the failure, in the Google card only while connected", async () => {
    let connected = true;
    const { page, fake } = await openWithSync("/settings/connections", (page) =>
      page.route("**/api/google", (route) =>
        route.fulfill({
          json: connected
            ? {
                connected: true,
                email: "sam@example.com",
                displayName: "Sam Taylor",
              }
            : { connected: false },
        }),
      ),
    );
    const line =
      "Last synced 5 minutes ago · from Desktop · based on Backup #3";
    fake.line = line;
    fake.set(on("idle", { lastSyncedAt: "2026-03-02T09:15:00.000Z" }));
    const lineText = page.locator(".connections-card .connections-sync__line");
    await expect.poll(() => lineText.textContent()).toBe(line);
    expect(
      await lineText.evaluate((text) => {
        const { fontSize, color } = getComputedStyle(text);
        return { fontSize, color };
      }),
    ).toEqual({ fontSize: "13px", color: await computed(page, "#94a3b8") });

    const failure = "Changes not synced yet: Drive sync push failed: 503";
    fake.set(on("error", { error: failure }));
    await expect
      .poll(() => page.locator(".connections-sync__error").textContent())
      .toBe(failure);

    connected = false;
    fake.line = undefined;
    fake.set({ status: "idle", coordinator: false });
    await page.locator(".connections-sync").waitFor({ state: "detached" });
    await page
      .getByRole("button", { name: "Connect Google Account" })
      .waitFor();
    await page.context().close();
  });
});

describe("the hide report", () => {
  const hide = (page: Page) =>
    page.evaluate(() => {
      Object.defineProperty(document, "visibilityState", {
        value: "hidden",
        configurable: true,
      });
      document.dispatchEvent(new Event("visibilitychange"));
    });

  it("is sent when a browser page is hidden, and never from the desktop window", async () => {
    const browser = await openWithSync();
    browser.fake.set(on("idle"));
    await browser.fake.connected();
    await hide(browser.page);
    await expect.poll(() => browser.fake.hiddenReports).toBe(1);
    await browser.page.context().close();

    const desktop = await openWithSync("/dashboard", (page) =>
      page.addInitScript(() => {
        const refuse = () => Promise.reject(new Error("no host here"));
        Object.assign(window, {
          __BRINDLE_HOST__: {
            invoke: refuse,
            listen: refuse,
            unlisten: refuse,
          },
        });
      }),
    );
    desktop.fake.set(on("idle"));
    await desktop.fake.connected();
    await hide(desktop.page);
    await desktop.fake.connected();
    expect(desktop.fake.hiddenReports).toBe(0);
    await desktop.page.context().close();
  });
});
