// The fake Google service (tests/fakes/fake_google.py) and a private keyring
// for the servers a test starts: BRINDLE_GOOGLE_BASE_URL and the session bus
// are set in this process's environment, which `startBrindle` passes on.
import { type ChildProcess, spawn } from "node:child_process";
import { mkdtemp, mkdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const fakeScript = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../../tests/fakes/fake_google.py",
);

function firstLine(child: ChildProcess, what: string): Promise<string> {
  return new Promise((resolve, reject) => {
    createInterface({ input: child.stdout! }).once("line", resolve);
    child.once("exit", (code) =>
      reject(new Error(`${what} ended (${code}) before it started`)),
    );
  });
}

export interface FakeGoogle {
  baseUrl: string;
  control(name: string, body?: unknown): Promise<unknown>;
  requests(): Promise<{ path: string; query: Record<string, string> }[]>;
  tokens(): Promise<{ access: string[]; refresh: string[] }>;
  stop(): Promise<void>;
}

/** Starts the fake service and sends every Google request of later servers to it. */
export async function startFakeGoogle(): Promise<FakeGoogle> {
  const child = spawn("python3", [fakeScript], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const port = await firstLine(child, "The fake Google service");
  const baseUrl = `http://127.0.0.1:${port}`;
  process.env.BRINDLE_GOOGLE_BASE_URL = baseUrl;
  const control = async (name: string, body?: unknown) => {
    const read = name === "requests" || name === "tokens";
    const response = await fetch(`${baseUrl}/_fake/${name}`, {
      method: read ? "GET" : "POST",
      headers: { "Content-Type": "application/json" },
      body: read ? undefined : JSON.stringify(body ?? {}),
    });
    return (await response.json()) as unknown;
  };
  return {
    baseUrl,
    control,
    requests: async () =>
      (await control("requests")) as {
        path: string;
        query: Record<string, string>;
      }[],
    tokens: async () =>
      (await control("tokens")) as { access: string[]; refresh: string[] },
    async stop() {
      child.kill("SIGTERM");
      delete process.env.BRINDLE_GOOGLE_BASE_URL;
    },
  };
}

export interface PrivateKeyring {
  stop(): Promise<void>;
}

/** A private session bus with an unlocked gnome-keyring, for the servers started after it. */
export async function startPrivateKeyring(): Promise<PrivateKeyring> {
  const home = await mkdtemp(path.join(tmpdir(), "brindle-keyring-"));
  const run = path.join(home, "run");
  await mkdir(run, { mode: 0o700 });
  const env = {
    ...process.env,
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_RUNTIME_DIR: run,
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_CACHE_HOME: path.join(home, "cache"),
  };
  const bus = spawn(
    "dbus-daemon",
    ["--session", "--nofork", "--nopidfile", "--print-address=1"],
    { stdio: ["ignore", "pipe", "ignore"], env },
  );
  const address = await firstLine(bus, "The session bus");
  Object.assign(process.env, env, { DBUS_SESSION_BUS_ADDRESS: address });
  const keyring = spawn(
    "gnome-keyring-daemon",
    ["--daemonize", "--unlock", "--components=secrets"],
    { stdio: ["pipe", "ignore", "ignore"], env: process.env },
  );
  keyring.stdin!.end("brindle-test");
  await new Promise((resolve) => keyring.once("exit", resolve));
  return {
    async stop() {
      // The keyring daemon leaves with its bus.
      bus.kill("SIGTERM");
      await rm(home, { recursive: true, force: true });
    },
  };
}
