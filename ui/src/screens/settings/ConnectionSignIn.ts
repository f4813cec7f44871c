import {
  finishDesktopConnect,
  getCompletionPage,
  startBrowserConnect,
  startDesktopConnect,
} from "../../api/google";
import { invokeHost, isDesktopHost, listenToHost } from "../../frame/host";

/** The address Google sends a browser back to: this page's "/oauth/callback". */
export function callbackAddress(origin: string, basePath: string): string {
  return `${origin}${basePath.replace(/\/+$/, "")}/oauth/callback`;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : "";
}

/** Resolves once the window is shown: the completion page asks the user to switch back. */
function windowVisible(): Promise<void> {
  if (document.visibilityState === "visible") return Promise.resolve();
  return new Promise((resolve) => {
    const check = () => {
      if (document.visibilityState !== "visible") return;
      document.removeEventListener("visibilitychange", check);
      resolve();
    };
    document.addEventListener("visibilitychange", check);
  });
}

/**
 * Inside the window: the consent page opens in the system browser and
 * Google's redirect reaches the host's loopback capture. The attempt has no
 * time limit and carries on if the Connections screen is left.
 */
async function connectInWindow(): Promise<void> {
  let attempt: string;
  let captured: Promise<string>;
  try {
    const response = await getCompletionPage();
    const port = await invokeHost<number>("start", { config: { response } });
    const started = await startDesktopConnect(port);
    attempt = started.attempt;
    // Only the first redirect counts: the listener goes at once.
    let resolveUrl: (url: string) => void = () => undefined;
    captured = new Promise<string>((resolve) => {
      resolveUrl = resolve;
    });
    let arrived = false;
    let stop: (() => Promise<void>) | undefined;
    stop = await listenToHost<string>("oauth://url", (event) => {
      if (arrived) return;
      arrived = true;
      void stop?.();
      resolveUrl(event.payload);
    });
    await invokeHost("open_url", { url: started.url });
  } catch (error) {
    console.error("[OAuth] connect error:", messageOf(error));
    throw error;
  }
  const url = await captured;
  await windowVisible();
  // The server writes "[OAuth] token exchange error:" itself.
  await finishDesktopConnect(attempt, url);
}

/** In a browser: the whole page leaves for Google and returns to the callback screen. */
async function connectInBrowser(): Promise<void> {
  const redirectUri = callbackAddress(
    window.location.origin,
    import.meta.env.BASE_URL,
  );
  const { url } = await startBrowserConnect(redirectUri);
  window.location.assign(url);
  // The page is leaving: the attempt stays in progress until it has gone.
  return new Promise<void>(() => undefined);
}

/** Connects a Google account; rejects with the text the Connections screen shows. */
export function connectGoogle(): Promise<void> {
  return isDesktopHost() ? connectInWindow() : connectInBrowser();
}
