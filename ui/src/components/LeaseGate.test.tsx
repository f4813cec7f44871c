import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { LeaseGate } from "./LeaseGate";
import type { LeaseStatus } from "./leaseGateController";
import type { LeaseGate as Gate } from "./useLeaseGate";

function render(status: LeaseStatus, error?: string): string {
  const gate: Gate = {
    status,
    error,
    isReadOnly: status !== "acquired" && status !== "skipped",
    retry: () => {},
    proceedViewOnly: () => {},
    release: () => {},
    noteRefusal: () => {},
    ticket: undefined,
  };
  return renderToStaticMarkup(
    <LeaseGate gate={gate}>
      <form>the editor</form>
    </LeaseGate>,
  );
}

describe("LeaseGate", () => {
  it.each(["acquired", "skipped", "viewonly", "regaining"] as const)(
    "shows the editor when %s",
    (status) => {
      expect(render(status)).toBe("<form>the editor</form>");
    },
  );

  it.each([
    {
      status: "acquiring",
      error: undefined,
      texts: ["Checking for edits on other devices…"],
      icon: "loader",
      buttons: [],
    },
    {
      status: "blocked",
      error: undefined,
      texts: [
        "Being edited on another device",
        "Another device is currently editing. Wait for it to finish, then retry.",
      ],
      icon: "wifiOff",
      buttons: ["Retry", "View only"],
    },
    {
      status: "error",
      error: "Lease check timed out",
      texts: ["Couldn&#x27;t connect to Google Drive", "Lease check timed out"],
      icon: "wifiOff",
      buttons: ["Retry", "View only"],
    },
  ] as const)(
    "puts its own screen in place of the editor when $status",
    ({ status, error, texts, icon, buttons }) => {
      const html = render(status, error);
      expect(html).not.toContain("the editor");
      for (const text of texts) expect(html).toContain(`>${text}</p>`);
      expect(html).toContain(`data-icon="${icon}"`);
      expect(
        [...html.matchAll(/<button[^>]*>([^<]*)</g)].map((m) => m[1]),
      ).toEqual(buttons);
    },
  );
});
