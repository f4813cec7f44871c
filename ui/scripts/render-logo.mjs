// Renders public/favicon.svg to public/brindle-logo.png (512 × 512, transparent
// corners) with the system's Chromium. Run after changing the logo: npm run logo
import { readFile } from "node:fs/promises";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const svgPath = fileURLToPath(
  new URL("../public/favicon.svg", import.meta.url),
);
const pngPath = fileURLToPath(
  new URL("../public/brindle-logo.png", import.meta.url),
);
const svg = await readFile(svgPath, "utf8");

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking"],
});
try {
  const page = await browser.newPage({ viewport: { width: 512, height: 512 } });
  await page.setContent(
    `<style>html,body{margin:0;background:transparent}svg{display:block;width:512px;height:512px}</style>${svg}`,
  );
  await page.screenshot({ path: pngPath, omitBackground: true });
} finally {
  await browser.close();
}
