import { describe, expect, it } from "vitest";
import type { LeaseAnswer } from "../api/lease";
import {
  LeaseGateController,
  type LeaseOperations,
} from "./leaseGateController";

/** A lease service whose every answer the test gives by hand. */
class FakeLease implements LeaseOperations {
  readonly pending: {
    resolve: (answer: LeaseAnswer) => void;
    reject: (error: unknown) => void;
  }[] = [];
  releases = 0;

  acquire(): Promise<LeaseAnswer> {
    return new Promise((resolve, reject) => {
      this.pending.push({ resolve, reject });
    });
  }

  release(): Promise<void> {
    this.releases++;
    return Promise.resolve();
  }

  /** Answers the latest acquisition and lets the gate see the answer. */
  async answer(answer: LeaseAnswer): Promise<void> {
    this.pending.at(-1)?.resolve(answer);
    await flush();
  }

  async fail(error: unknown): Promise<void> {
    this.pending.at(-1)?.reject(error);
    await flush();
  }
}

function flush(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function openGate(
  enabled: boolean | undefined = true,
  connected: boolean | undefined = true,
) {
  const lease = new FakeLease();
  const gate = new LeaseGateController(lease, enabled, connected);
  gate.update(enabled, connected);
  return { lease, gate, status: () => gate.getSnapshot().status };
}

describe("LeaseGateController", () => {
  it.each([
    { answer: "acquired", status: "acquired" },
    { answer: "held-by-other", status: "blocked" },
    { answer: "skipped", status: "skipped" },
  ] as const)(
    "waits while asking, then shows $status for $answer",
    async ({ answer, status }) => {
      const { lease, gate } = openGate();
      expect(gate.getSnapshot()).toEqual({
        status: "acquiring",
        error: undefined,
      });
      expect(lease.pending).toHaveLength(1);

      await lease.answer(answer);
      expect(gate.getSnapshot()).toEqual({ status, error: undefined });
    },
  );

  it.each([
    {
      error: new Error("Lease check timed out"),
      text: "Lease check timed out",
    },
    { error: new Error(""), text: "Unknown error" },
    { error: undefined, text: "Unknown error" },
  ])("shows the failure text $text", async ({ error, text }) => {
    const { lease, gate } = openGate();
    await lease.fail(error);
    expect(gate.getSnapshot()).toEqual({ status: "error", error: text });
  });

  it.each([
    { enabled: false, connected: true, status: "skipped" },
    { enabled: false, connected: undefined, status: "skipped" },
    { enabled: true, connected: false, status: "skipped" },
    { enabled: undefined, connected: false, status: "skipped" },
    { enabled: undefined, connected: true, status: "acquiring" },
  ] as const)(
    "asks nothing with enabled $enabled and connected $connected: $status",
    ({ enabled, connected, status }) => {
      const lease = new FakeLease();
      const gate = new LeaseGateController(lease, enabled, connected);
      expect(gate.getSnapshot().status).toBe(status);
      gate.update(enabled, connected);
      expect(gate.getSnapshot().status).toBe(status);
      expect(lease.pending).toHaveLength(0);
    },
  );

  it("asks once the record has loaded, and follows the connection", async () => {
    const { lease, gate, status } = openGate(undefined, true);
    gate.update(true, true);
    expect(lease.pending).toHaveLength(1);
    await lease.answer("acquired");
    expect(status()).toBe("acquired");

    gate.update(true, false);
    expect(status()).toBe("skipped");
    gate.update(true, true);
    expect(status()).toBe("acquiring");
    expect(lease.pending).toHaveLength(2);
  });

  it("does not ask again when the connection it asked without turns out to exist", async () => {
    const { lease, gate, status } = openGate(true, undefined);
    expect(lease.pending).toHaveLength(1);
    gate.update(true, true);
    await lease.answer("held-by-other");
    expect(status()).toBe("blocked");
    expect(lease.pending).toHaveLength(1);
  });

  it("ignores the answer to an acquisition the connection made pointless", async () => {
    const { lease, gate, status } = openGate(true, undefined);
    gate.update(true, false);
    await lease.answer("held-by-other");
    expect(status()).toBe("skipped");
  });

  it("retries after a refusal and after a failure, and only while connected", async () => {
    const { lease, gate, status } = openGate();
    await lease.answer("held-by-other");
    gate.retry();
    expect(status()).toBe("acquiring");
    await lease.fail(new Error("Drive unreachable"));
    expect(gate.getSnapshot().error).toBe("Drive unreachable");
    gate.retry();
    expect(gate.getSnapshot()).toEqual({
      status: "acquiring",
      error: undefined,
    });
    await lease.answer("acquired");
    expect(status()).toBe("acquired");
    expect(lease.pending).toHaveLength(3);

    const offline = openGate(true, false);
    offline.gate.retry();
    expect(offline.lease.pending).toHaveLength(0);
    expect(offline.status()).toBe("skipped");
  });

  it("shows the editor read-only after View only", async () => {
    const { lease, gate, status } = openGate();
    await lease.answer("held-by-other");
    gate.proceedViewOnly();
    expect(status()).toBe("viewonly");
  });

  it("gives the lease back only while holding it", async () => {
    const { lease, gate } = openGate();
    await lease.answer("held-by-other");
    gate.release();
    gate.stop();
    expect(lease.releases).toBe(0);

    const held = openGate();
    await held.lease.answer("acquired");
    held.gate.release();
    held.gate.release();
    held.gate.stop();
    expect(held.lease.releases).toBe(1);
  });

  it("gives the lease back when the editor closes, also when it is granted afterwards", async () => {
    const { lease, gate } = openGate();
    await lease.answer("acquired");
    gate.stop();
    expect(lease.releases).toBe(1);

    const late = openGate();
    late.gate.stop();
    await late.lease.answer("acquired");
    expect(late.lease.releases).toBe(1);
    expect(late.status()).toBe("acquiring");
  });

  it("starts afresh when the editor is shown again after closing", async () => {
    const { lease, gate, status } = openGate();
    gate.stop();
    gate.update(true, true);
    expect(lease.pending).toHaveLength(2);
    // The first request's grant is the device's one lease; it is held, not shown.
    lease.pending[0]?.resolve("acquired");
    await flush();
    expect(status()).toBe("acquiring");
    await lease.answer("acquired");
    expect(status()).toBe("acquired");
    gate.stop();
    expect(lease.releases).toBe(1);
  });

  it("tells its subscribers of each change", async () => {
    const { lease, gate } = openGate();
    const seen: string[] = [];
    gate.subscribe(() => seen.push(gate.getSnapshot().status));
    await lease.answer("held-by-other");
    gate.proceedViewOnly();
    expect(seen).toEqual(["blocked", "viewonly"]);
  });
});
