import { execFile } from "node:child_process";
import { readFile, readdir } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { ConnectionsPage } from "./pages/connections";
import { SplashPage } from "./pages/splash";
import { type Brindle, brindleBin, startBrindle } from "./support/brindle";
import { launchBrowser, openBrindle } from "./support/browser";
import {
  type FakeGoogle,
  type PrivateKeyring,
  startFakeGoogle,
  startPrivateKeyring,
} from "./support/fakeGoogle";

let keyring: PrivateKeyring;
let google: FakeGoogle;
let browser: Browser;
let brindle: Brindle;

beforeAll(async () => {
  keyring = await startPrivateKeyring();
  google = await startFakeGoogle();
  browser = await launchBrowser();
  brindle = await startBrindle();
});

afterAll(async () => {
  await brindle?.stop();
  await browser?.close();
  await google?.stop();
  await keyring?.stop();
});

beforeEach(async () => {
  await google.control("reset");
});

async function openConnections(): Promise<ConnectionsPage> {
  const page = await openBrindle(browser, brindle);
  await new SplashPage(page).dismiss();
  await page.goto(`${brindle.origin}/settings/connections`);
  const screen = new ConnectionsPage(page);
  await screen.heading.waitFor();
  return screen;
}

async function api(page: Page, route: string): Promise<string> {
  return page.evaluate(
    async (address) => (await fetch(address)).text(),
    `${brindle.origin}${route}`,
  );
}

/** Every file of the data directory, as text. */
async function dataDirectoryText(): Promise<string> {
  const names = await readdir(brindle.dataDir, { recursive: true });
  const texts = await Promise.all(
    names.map((name) =>
      readFile(path.join(brindle.dataDir, name)).then(
        (bytes) => bytes.toString("latin1"),
        () => "",
      ),
    ),
  );
  return texts.join("\n");
}

describe("connecting Google in a browser", () => {
  it("goes to Google and back, shows the account, and keeps no token outside the keyring", async () => {
    const screen = await openConnections();
    expect(await screen.account.innerText()).toContain(
      "Drive, Calendar & Gmail",
    );

    await screen.connect.click();
    await screen.disconnect.waitFor();
    expect(screen.path()).toBe("/settings/connections");
    expect(await screen.account.innerText()).toContain(
      "Sam Taylor · sam.taylor@example.com",
    );

    // The redirect URI the token service got is the one the consent page got.
    const requests = await google.requests();
    const consent = requests.find((r) => r.path === "/o/oauth2/v2/auth")!;
    expect(consent.query.redirect_uri).toBe(`${brindle.origin}/oauth/callback`);
    expect(consent.query.scope).toContain("/auth/gmail.send");
    expect(consent.query.scope).not.toContain("https://mail.google.com/");

    // No token in the data directory, an export, the server's log or an answer.
    const exported = path.join(brindle.dataDir, "export-check.json");
    await promisify(execFile)(brindleBin, [
      "export",
      exported,
      "--data-dir",
      brindle.dataDir,
    ]);
    const answers = await Promise.all(
      ["/api/google", "/api/frame", "/api/connection"].map((route) =>
        api(screen.page, route),
      ),
    );
    const everything = [
      await dataDirectoryText(),
      brindle.log(),
      ...answers,
    ].join("\n");
    expect(answers[0]).toContain("sam.taylor@example.com");
    const { access, refresh } = await google.tokens();
    expect(access.length + refresh.length).toBeGreaterThan(0);
    for (const token of [...access, ...refresh]) {
      expect(everything).not.toContain(token);
    }

    await screen.disconnect.click();
    await screen.connect.waitFor();
    expect(await screen.account.innerText()).toContain(
      "Drive, Calendar & Gmail",
    );
    await expect
      .poll(async () => (await google.requests()).map((r) => r.path))
      .toContain("/revoke");
    await screen.page.context().close();
  });

  it("reports Session expired when the callback is opened a second time", async () => {
    const screen = await openConnections();
    await screen.connect.click();
    await screen.disconnect.waitFor();

    await screen.page.goto(`${brindle.origin}/oauth/callback?code=again`);
    await screen.callbackMessage.waitFor();
    expect(await screen.callbackMessage.innerText()).toBe(
      "Session expired. Please try connecting again.",
    );
    await screen.backToConnections.click();
    await screen.heading.waitFor();
    await screen.disconnect.click();
    await screen.connect.waitFor();
    await screen.page.context().close();
  });

  it.each([
    {
      name: "consent refused",
      config: { consent: "deny" },
      failure: undefined,
      message: "Google declined: access_denied",
    },
    {
      name: "no code",
      config: { consent: "empty" },
      failure: undefined,
      message: "No authorisation code received.",
    },
    {
      name: "code refused",
      config: {},
      failure: { path: "/token", mode: "refuse" },
      message: /^Token exchange failed: \{\s+"error": "invalid_grant"/,
    },
    {
      name: "userinfo refused",
      config: {},
      failure: { path: "/oauth2/v2/userinfo", mode: "refuse" },
      message: "Failed to fetch user info",
    },
  ])(
    "shows the $name failure on the callback screen and connects nothing",
    async ({ config, failure, message }) => {
      await google.control("config", config);
      if (failure) await google.control("fail", failure);
      const screen = await openConnections();
      await screen.connect.click();
      await screen.callbackMessage.waitFor();
      expect(await screen.callbackMessage.innerText()).toMatch(message);
      await screen.backToConnections.click();
      await screen.connect.waitFor();
      expect(await screen.disconnect.count()).toBe(0);
      await screen.page.context().close();
    },
  );

  it("logs sign-in failures with [OAuth] and no secret", () => {
    expect(brindle.log()).toContain("[OAuth] token exchange error:");
    expect(brindle.log()).not.toContain("client_secret");
  });
});
