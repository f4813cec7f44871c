// Takes the screenshots the package's AppStream metadata shows, from the program itself: a fresh
// store with the demonstration business, each screen at a desktop window's size.
// Usage (from ui/): node scripts/take-screenshots.mjs ../build/brindle ../packaging/screenshots
import { spawn } from "node:child_process";
import { mkdtemp, mkdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const [program = "../build/brindle", outDir = "../packaging/screenshots"] =
  process.argv.slice(2);
const shots = [
  { name: "dashboard.png", path: "/dashboard" },
  { name: "log.png", path: "/log" },
  { name: "invoices.png", path: "/invoices" },
  { name: "expenses.png", path: "/expenses" },
];

const dataDir = await mkdtemp(path.join(tmpdir(), "brindle-shots-"));
const server = spawn(program, ["serve", "--data-dir", dataDir, "--port", "0"], {
  stdio: ["ignore", "pipe", "inherit"],
  env: { ...process.env, TZ: "Europe/London" },
});
const address = await new Promise((resolve, reject) => {
  createInterface({ input: server.stdout }).on("line", (line) => {
    const found = /^Brindle is running at (\S+)$/.exec(line);
    if (found) resolve(found[1]);
  });
  server.on("exit", () => reject(new Error("brindle serve ended early")));
});
const origin = new URL(address).origin;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
});
try {
  const page = await browser.newPage({
    viewport: { width: 1024, height: 720 },
    deviceScaleFactor: 1,
  });
  await page.goto(address);
  const loaded = await page.evaluate(async () => {
    const answer = await fetch("/api/demo-data", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ confirm: "DEMO" }),
    });
    return answer.status;
  });
  if (loaded !== 200)
    throw new Error(`loading the demonstration data: ${loaded}`);
  await mkdir(outDir, { recursive: true });
  for (const shot of shots) {
    await page.goto(origin + shot.path);
    const splash = page.getByText("Tap anywhere to continue");
    await splash.waitFor({ timeout: 5000 }).catch(() => undefined);
    if (await splash.isVisible()) await page.mouse.click(512, 360);
    await page.waitForLoadState("networkidle");
    await page.waitForTimeout(800);
    await page.screenshot({ path: path.join(outDir, shot.name) });
    console.log(path.join(outDir, shot.name));
  }
} finally {
  await browser.close();
  server.kill();
  await rm(dataDir, { recursive: true, force: true });
}
