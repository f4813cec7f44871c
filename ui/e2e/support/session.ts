// The browser and server lifecycle shared by the end-to-end test files.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { type Brindle, type StartOptions, startBrindle } from "./brindle";
import { launchBrowser } from "./browser";

export interface Session {
  /** One browser for the whole file: launched before its tests, closed after. */
  readonly browser: Browser;
  /** Runs `body` against a server of its own, then stops it. */
  withBrindle(
    options: StartOptions,
    body: (brindle: Brindle) => Promise<void>,
  ): Promise<void>;
}

/** Call at the top of a test file: registers the browser's launch and close. */
export function useSession(): Session {
  let browser: Browser | undefined;

  beforeAll(async () => {
    browser = await launchBrowser();
  });

  afterAll(async () => {
    await browser?.close();
  });

  return {
    get browser(): Browser {
      if (browser === undefined) {
        throw new Error("The browser is launched before the tests run.");
      }
      return browser;
    },
    async withBrindle(options, body) {
      const brindle = await startBrindle(options);
      try {
        await body(brindle);
      } finally {
        await brindle.stop();
      }
    },
  };
}
