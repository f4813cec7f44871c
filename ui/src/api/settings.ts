import { request } from "./client";

/** Switches "Detailed entry status": invoice statuses on log entries instead of billed/unbilled. */
export async function setDetailedEntryStatus(value: boolean): Promise<void> {
  await request<unknown>("PUT", "/api/settings/detailed-entry-status", {
    value,
  });
}
