import { request } from "./client";

/** The Google account as the interface may know it: never a token. */
export interface GoogleStatus {
  connected: boolean;
  email?: string;
  displayName?: string;
  scopes?: string[];
}

export const googleTables = ["connections"] as const;

export function getGoogleStatus(): Promise<GoogleStatus> {
  return request<GoogleStatus>("GET", "/api/google");
}

/** The page the window's loopback capture shows the browser after sign-in. */
export async function getCompletionPage(): Promise<string> {
  const answer = await request<{ html: string }>(
    "GET",
    "/api/google/completion-page",
  );
  return answer.html;
}

/** Starts a sign-in in the window; the loopback capture listens on `port`. */
export function startDesktopConnect(
  port: number,
): Promise<{ attempt: string; url: string }> {
  return request("POST", "/api/google/connect", { flow: "desktop", port });
}

/** Finishes a sign-in in the window with the redirect the capture received. */
export function finishDesktopConnect(
  attempt: string,
  url: string,
): Promise<GoogleStatus> {
  return request("POST", "/api/google/desktop/finish", { attempt, url });
}

/** Starts a sign-in in a browser that comes back to `redirectUri`. */
export function startBrowserConnect(
  redirectUri: string,
): Promise<{ url: string }> {
  return request("POST", "/api/google/connect", {
    flow: "browser",
    redirectUri,
  });
}

/** The callback screen's work, with the query parameters Google sent back. */
export function finishBrowserConnect(
  code: string | null,
  error: string | null,
): Promise<GoogleStatus> {
  return request("POST", "/api/google/callback", { code, error });
}

export function disconnectGoogle(): Promise<GoogleStatus> {
  return request("POST", "/api/google/disconnect");
}
