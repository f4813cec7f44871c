// Opens Brindle's address in Debian's Chromium and prints whether the page found a desktop host.
//   node browser_check.mjs http://127.0.0.1:PORT/?token=…
import { createRequire } from "node:module";

const require = createRequire(new URL("../../ui/package.json", import.meta.url));
const { chromium } = require("playwright-core");

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run"],
});
try {
  const page = await browser.newPage();
  await page.goto(process.argv[2]);
  const heading = await page.locator("main h1").textContent();
  const host = await page.evaluate(() => "__BRINDLE_HOST__" in window);
  console.log(JSON.stringify({ heading, host }));
} finally {
  await browser.close();
}
