import { ApiError, type RequestOptions, request } from "./client";

// The edit lease that lets one device at a time change data shared through
// Google Drive. Without a connected account the server answers "skipped".
// Each editor that gets the lease holds a ticket of its own: it renews it
// while open, sends it with its saves and deletes, and returns it at the end.

export type LeaseAnswer = "skipped" | "acquired" | "held-by-other";

export type LeaseGrant =
  | { result: "acquired"; ticket: string }
  | { result: "skipped" | "held-by-other" };

/** Fails with the text the gate shows on its error screen. */
export async function acquireLease(): Promise<LeaseGrant> {
  const answer = await request<{ result: LeaseAnswer; ticket?: string }>(
    "POST",
    "/api/lease/acquire",
  );
  if (answer.result !== "acquired") return { result: answer.result };
  return { result: "acquired", ticket: answer.ticket ?? "" };
}

/** Keeps the ticket alive; false when it has ended and the editor must acquire again. */
export async function renewLease(ticket: string): Promise<boolean> {
  const answer = await request<{ live: boolean }>("POST", "/api/lease/renew", {
    ticket,
  });
  return answer.live;
}

/** Returns the ticket; the device gives the lease back once no ticket is out. */
export async function releaseLease(ticket: string): Promise<void> {
  await request<unknown>("POST", "/api/lease/release", { ticket });
}

/** The header that carries an editor's ticket on its saves and deletes; none without a ticket. */
export function withLease(ticket: string | undefined): RequestOptions {
  return ticket === undefined || ticket === ""
    ? {}
    : { headers: { "X-Brindle-Lease": ticket } };
}

/** True for the server's refusal of a save or a renewal without a live ticket. */
export function isLeaseRefused(error: unknown): boolean {
  return error instanceof ApiError && error.code === "lease_refused";
}
