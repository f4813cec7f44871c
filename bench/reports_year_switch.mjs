#!/usr/bin/env node
// Switching years on the Reports screen over a large store: the time from choosing a year in the
// picker until the screen shows that year's figures and two animation frames have been drawn.
//
//   node bench/reports_year_switch.mjs [--store FILE] [--switches N]
//
// Runs `build/brindle serve` on a copy of the store file (by default the store reports_bench builds,
// /tmp/brindle-bench-reports.db: twelve years of work and 20,000 expenses) and Debian's Chromium,
// headless, through the interface's playwright-core. Each switch goes to the next year of the
// picker's list, so every one asks the server for a year it has not just answered.
import { spawn } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(path.join(root, "ui", "package.json"))(
  "playwright-core",
);

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length
    ? process.argv[at + 1]
    : fallback;
}
const store = option(
  "--store",
  path.join(tmpdir(), "brindle-bench-reports.db"),
);
const switches = Number(option("--switches", "12"));

function startBrindle(dataDir) {
  const child = spawn(
    path.join(root, "build", "brindle"),
    ["serve", "--data-dir", dataDir, "--port", "0"],
    {
      stdio: ["ignore", "pipe", "inherit"],
      env: { ...process.env, TZ: "Europe/London" },
    },
  );
  return new Promise((resolve, reject) => {
    child.once("exit", (code) =>
      reject(
        new Error(`brindle serve ended (${code}) before printing its address`),
      ),
    );
    createInterface({ input: child.stdout }).on("line", (line) => {
      const match =
        /^Brindle is running at (http:\/\/127\.0\.0\.1:\d+)\/\?token=\S+$/.exec(
          line,
        );
      if (match)
        resolve({
          child,
          url: line.slice("Brindle is running at ".length),
          origin: match[1],
        });
    });
  });
}

// In the page: choose `label` and wait until the Income Summary changes (React commits the new year's
// figures), then two frames. Answers the milliseconds to the painted frame, to the answer of
// /api/reports, and to the commit.
async function switchTo(page, label) {
  return page.evaluate(async (wanted) => {
    const picker = document.querySelector(".report-year-picker");
    const section = document.querySelector("#section-income");
    const before = section.textContent;
    const changed = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (
          section.textContent === before ||
          section.textContent.includes("Loading")
        )
          return;
        observer.disconnect();
        resolve(performance.now());
      });
      observer.observe(section, {
        subtree: true,
        childList: true,
        characterData: true,
      });
    });
    const started = performance.now();
    picker.value = wanted;
    picker.dispatchEvent(new Event("change", { bubbles: true }));
    const committed = await changed;
    await new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(resolve)),
    );
    const painted = performance.now();
    const answers = performance
      .getEntriesByType("resource")
      .filter((r) => r.name.includes("/api/reports"));
    const answered = answers[answers.length - 1].responseEnd;
    return {
      painted: painted - started,
      answered: answered - started,
      committed: committed - started,
    };
  }, label);
}

const dataDir = mkdtempSync(path.join(tmpdir(), "brindle-year-switch-"));
copyFileSync(store, path.join(dataDir, "brindle.db"));
const brindle = await startBrindle(dataDir);
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
  ],
});
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(brindle.url);
  await page.getByRole("button", { name: /Welcome to Brindle/ }).click();
  await page.goto(brindle.origin + "/reports");
  await page.locator(".report-year-picker").waitFor();
  await page.locator("#section-income").getByText(/£/).first().waitFor();
  const labels = await page
    .locator(".report-year-picker option")
    .evaluateAll((options) => options.map((o) => o.value));
  const done = [];
  for (let i = 1; i <= switches; ++i)
    done.push(await switchTo(page, labels[i % labels.length]));
  const figure = (name) => {
    const values = done.map((s) => s[name]).sort((a, b) => a - b);
    const median = values[Math.floor(values.length / 2)];
    return `${name} ${median.toFixed(1)} ms (${values[0].toFixed(1)}–${values[values.length - 1].toFixed(1)})`;
  };
  console.log(
    `${done.length} year switches over ${labels.length} years, medians (min–max) from the choice:`,
  );
  console.log(
    `  ${figure("answered")}, ${figure("committed")}, ${figure("painted")}`,
  );
} finally {
  await browser.close();
  brindle.child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}
