// Runs `brindle serve` on a fresh data directory for a test.
import { type ChildProcess, spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const uiDir = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);

export const brindleBin = process.env.BRINDLE_BIN
  ? path.resolve(process.env.BRINDLE_BIN)
  : path.resolve(uiDir, "../build/brindle");

const addressLine =
  /^Brindle is running at (http:\/\/127\.0\.0\.1:(\d+))\/\?token=(\S+)$/;

export interface Brindle {
  /** The address the server printed, token included. */
  url: string;
  /** http://127.0.0.1:PORT */
  origin: string;
  port: number;
  dataDir: string;
  readPrefs(): Promise<Record<string, unknown>>;
  stop(): Promise<void>;
}

export interface StartOptions {
  dataDir?: string;
  /** Device preferences written to prefs.json before the server starts. */
  prefs?: Record<string, string>;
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

  const child = spawn(
    brindleBin,
    ["serve", "--data-dir", dataDir, "--port", "0"],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  const exited = new Promise<void>((resolve) =>
    child.once("exit", () => resolve()),
  );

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
