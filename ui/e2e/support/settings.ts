import type { BrowserContext } from "playwright-core";
import type { Brindle } from "./brindle";

/**
 * Switches "Detailed entry status" through the API, as another tab of a
 * signed-in window would: the context's cookie, the server's own origin.
 */
export async function setDetailedEntryStatus(
  context: BrowserContext,
  brindle: Brindle,
  value: boolean,
): Promise<void> {
  const answer = await context.request.put(
    brindle.origin + "/api/settings/detailed-entry-status",
    { data: { value }, headers: { origin: brindle.origin } },
  );
  if (!answer.ok()) {
    throw new Error(
      `setting detailedEntryStatus failed: ${answer.status()} ${await answer.text()}`,
    );
  }
}
