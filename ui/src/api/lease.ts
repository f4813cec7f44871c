import { request } from "./client";

// The edit lease that lets one device at a time change data shared through
// Google Drive. Without a connected account the server answers "skipped".

export type LeaseAnswer = "skipped" | "acquired" | "held-by-other";

/** Fails with the text the gate shows on its error screen. */
export async function acquireLease(): Promise<LeaseAnswer> {
  const answer = await request<{ result: LeaseAnswer }>(
    "POST",
    "/api/lease/acquire",
  );
  return answer.result;
}

/** Gives the lease back when this device holds it; harmless otherwise. */
export async function releaseLease(): Promise<void> {
  await request<unknown>("POST", "/api/lease/release");
}
