import { afterEach, describe, expect, it, vi } from "vitest";
import type { HostEvent } from "../../frame/host";
import { callbackAddress, connectGoogle } from "./ConnectionSignIn";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A window with the host bridge, a hidden page and a server that records its calls. */
function setUp() {
  const steps: string[] = [];
  let deliver: ((event: HostEvent<string>) => void) | undefined;
  const bridge = {
    invoke: vi.fn(async (command: string, args?: Record<string, unknown>) => {
      steps.push(command);
      if (command === "start") {
        expect(args).toEqual({ config: { response: "<html>done</html>" } });
        return 51234;
      }
      return undefined;
    }),
    listen: vi.fn(
      async (event: string, callback: (e: HostEvent<string>) => void) => {
        steps.push(`listen ${event}`);
        deliver = callback;
        return 7;
      },
    ),
    unlisten: vi.fn(async () => {
      steps.push("unlisten");
    }),
  };
  const visibility = new EventTarget();
  const document = Object.assign(visibility, { visibilityState: "hidden" });
  vi.stubGlobal("window", { __BRINDLE_HOST__: bridge });
  vi.stubGlobal("document", document);
  const posted: unknown[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (path: string, init: RequestInit) => {
      steps.push(`${init.method} ${path}`);
      if (init.body) posted.push(JSON.parse(init.body as string));
      const answers: Record<string, unknown> = {
        "/api/google/completion-page": { html: "<html>done</html>" },
        "/api/google/connect": { attempt: "a1", url: "https://consent" },
        "/api/google/desktop/finish": { connected: true },
      };
      return new Response(JSON.stringify(answers[path]), { status: 200 });
    }),
  );
  const emit = (payload: string) =>
    deliver?.({ event: "oauth://url", id: 7, payload });
  const show = () => {
    document.visibilityState = "visible";
    document.dispatchEvent(new Event("visibilitychange"));
  };
  return { steps, posted, emit, show };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("connecting in the window", () => {
  it("listens before opening the browser, takes the first redirect only and exchanges once the window is visible", async () => {
    const { steps, posted, emit, show } = setUp();
    let done = false;
    const attempt = connectGoogle().then(() => {
      done = true;
    });
    await vi.waitFor(() => expect(steps).toContain("open_url"));
    expect(steps).toEqual([
      "GET /api/google/completion-page",
      "start",
      "POST /api/google/connect",
      "listen oauth://url",
      "open_url",
    ]);
    expect(posted[0]).toEqual({ flow: "desktop", port: 51234 });

    emit("http://127.0.0.1:51234/?code=first");
    emit("http://127.0.0.1:51234/?code=second");
    await flush();
    expect(steps.slice(5)).toEqual(["unlisten"]);
    expect(done).toBe(false);

    // The window is still hidden: nothing is exchanged yet.
    await flush();
    expect(steps.at(-1)).toBe("unlisten");
    show();
    await attempt;
    expect(steps.at(-1)).toBe("POST /api/google/desktop/finish");
    expect(posted.at(-1)).toEqual({
      attempt: "a1",
      url: "http://127.0.0.1:51234/?code=first",
    });
  });
});

describe("callbackAddress", () => {
  it.each([
    ["http://127.0.0.1:8080", "/", "http://127.0.0.1:8080/oauth/callback"],
    ["https://example.com", "/app/", "https://example.com/app/oauth/callback"],
  ])("%s with base %s", (origin, base, expected) => {
    expect(callbackAddress(origin, base)).toBe(expected);
  });
});
