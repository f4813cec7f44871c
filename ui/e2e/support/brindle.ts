// Runs `brindle serve` on a fresh data directory for a test.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import type { ExportDocument } from "./storeDocument";

const uiDir = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);

export const brindleBin = process.env.BRINDLE_BIN
  ? path.resolve(process.env.BRINDLE_BIN)
  : path.resolve(uiDir, "../build/brindle");

/** Files of tests/data, the store documents shared with the C++ tests. */
export const testDataDir = path.resolve(uiDir, "../tests/data");

// Calendar days are midnights in the business's zone, London, whatever zone
// the computer is set to: the server runs five hours behind London, so a day
// read in the process's zone would show a day early. Read when a server
// starts, so a test may set variables first (the fake Google service).
const serverEnv = () => ({ ...process.env, TZ: "America/New_York" });

const addressLine =
  /^Brindle is running at (http:\/\/127\.0\.0\.1:(\d+))\/\?token=(\S+)$/;

export interface Brindle {
  /** The address the server printed, token included. */
  url: string;
  /** http://127.0.0.1:PORT */
  origin: string;
  port: number;
  dataDir: string;
  /** What the server has written to standard error so far. */
  log(): string;
  readPrefs(): Promise<Record<string, unknown>>;
  stop(): Promise<void>;
}

export interface StartOptions {
  dataDir?: string;
  /** Device preferences written to prefs.json before the server starts. */
  prefs?: Record<string, string>;
  /**
   * A store imported with `brindle import` before the server starts: a
   * document, or the path of a document file.
   */
  store?: ExportDocument | string;
}

async function importStore(
  dataDir: string,
  store: ExportDocument | string,
): Promise<void> {
  const file =
    typeof store === "string" ? store : path.join(dataDir, "seed.json");
  if (typeof store !== "string") {
    await writeFile(file, JSON.stringify(store));
  }
  try {
    await promisify(execFile)(
      brindleBin,
      ["import", file, "--data-dir", dataDir],
      { env: serverEnv() },
    );
  } catch (error) {
    const stderr = (error as { stderr?: string }).stderr ?? "";
    throw new Error(`brindle import failed\n${stderr}`);
  }
}

function waitForAddress(child: ChildProcess): Promise<RegExpExecArray> {
  return new Promise((resolve, reject) => {
    let stderr = "";
    child.stderr?.on("data", (chunk: Buffer) => {
      stderr += chunk.toString();
    });
    const lines = createInterface({ input: child.stdout! });
    lines.on("line", (line) => {
      const match = addressLine.exec(line.trim());
      if (match) resolve(match);
    });
    child.once("error", reject);
    child.once("exit", (code, signal) => {
      reject(
        new Error(
          `brindle serve ended (${signal ?? code}) before printing its address\n${stderr}`,
        ),
      );
    });
  });
}

export async function startBrindle(
  options: StartOptions = {},
): Promise<Brindle> {
  if (!existsSync(brindleBin)) {
    throw new Error(
      `No Brindle program at ${brindleBin}: build it first or set BRINDLE_BIN.`,
    );
  }
  const ownsDataDir = options.dataDir === undefined;
  const dataDir =
    options.dataDir ?? (await mkdtemp(path.join(tmpdir(), "brindle-e2e-")));
  if (options.prefs) {
    await writeFile(
      path.join(dataDir, "prefs.json"),
      JSON.stringify(options.prefs),
    );
  }
  if (options.store !== undefined) {
    try {
      await importStore(dataDir, options.store);
    } catch (error) {
      if (ownsDataDir) await rm(dataDir, { recursive: true, force: true });
      throw error;
    }
  }

  const child = spawn(
    brindleBin,
    ["serve", "--data-dir", dataDir, "--port", "0"],
    { stdio: ["ignore", "pipe", "pipe"], env: serverEnv() },
  );
  const exited = new Promise<void>((resolve) =>
    child.once("exit", () => resolve()),
  );
  let log = "";
  child.stderr?.on("data", (chunk: Buffer) => {
    log += chunk.toString();
  });

  let match: RegExpExecArray;
  try {
    match = await waitForAddress(child);
  } catch (error) {
    child.kill("SIGKILL");
    if (ownsDataDir) await rm(dataDir, { recursive: true, force: true });
    throw error;
  }

  return {
    url: match[0].slice("Brindle is running at ".length),
    origin: match[1]!,
    port: Number(match[2]),
    dataDir,
    log: () => log,
    async readPrefs() {
      const text = await readFile(path.join(dataDir, "prefs.json"), "utf8");
      return JSON.parse(text) as Record<string, unknown>;
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        await exited;
      }
      if (ownsDataDir) await rm(dataDir, { recursive: true, force: true });
    },
  };
}
