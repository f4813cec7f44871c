import { describe, expect, it } from "vitest";
import { ApiError } from "../api/client";
import type { LeaseAnswer, LeaseGrant } from "../api/lease";
import {
  LeaseGateController,
  type LeaseOperations,
  type Repeat,
} from "./leaseGateController";

interface Pending<T> {
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

/** A lease service whose every answer the test gives by hand; tickets are "t1", "t2", … in order of grant. */
class FakeLease implements LeaseOperations {
  readonly pending: Pending<LeaseGrant>[] = [];
  readonly renewals: { ticket: string; answer: Pending<boolean> }[] = [];
  readonly released: string[] = [];
  private granted = 0;

  acquire(): Promise<LeaseGrant> {
    return new Promise((resolve, reject) => {
      this.pending.push({ resolve, reject });
    });
  }

  renew(ticket: string): Promise<boolean> {
    return new Promise((resolve, reject) => {
      this.renewals.push({ ticket, answer: { resolve, reject } });
    });
  }

  release(ticket: string): Promise<void> {
    this.released.push(ticket);
    return Promise.resolve();
  }

  get releases(): number {
    return this.released.length;
  }

  grant(answer: LeaseAnswer): LeaseGrant {
    return answer === "acquired"
      ? { result: answer, ticket: `t${++this.granted}` }
      : { result: answer };
  }

  /** Answers the latest acquisition and lets the gate see the answer. */
  async answer(answer: LeaseAnswer): Promise<void> {
    this.pending.at(-1)?.resolve(this.grant(answer));
    await flush();
  }

  async fail(error: unknown): Promise<void> {
    this.pending.at(-1)?.reject(error);
    await flush();
  }
}

/** Repeats that run only when the test says so. */
class FakeRepeat {
  readonly tasks: { ms: number; task: () => void; stopped: boolean }[] = [];

  readonly repeat: Repeat = (ms, task) => {
    const entry = { ms, task, stopped: false };
    this.tasks.push(entry);
    return () => {
      entry.stopped = true;
    };
  };

  get running(): number[] {
    return this.tasks.filter((entry) => !entry.stopped).map((e) => e.ms);
  }

  tick(): void {
    for (const entry of this.tasks) if (!entry.stopped) entry.task();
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
  const timer = new FakeRepeat();
  const gate = new LeaseGateController(lease, enabled, connected, timer.repeat);
  gate.update(enabled, connected);
  return { lease, timer, gate, status: () => gate.getSnapshot().status };
}

describe("LeaseGateController", () => {
  it.each([
    { answer: "acquired", status: "acquired", ticket: "t1" },
    { answer: "held-by-other", status: "blocked", ticket: undefined },
    { answer: "skipped", status: "skipped", ticket: undefined },
  ] as const)(
    "waits while asking, then shows $status for $answer",
    async ({ answer, status, ticket }) => {
      const { lease, gate } = openGate();
      expect(gate.getSnapshot()).toEqual({
        status: "acquiring",
        error: undefined,
        ticket: undefined,
      });
      expect(lease.pending).toHaveLength(1);

      await lease.answer(answer);
      expect(gate.getSnapshot()).toEqual({ status, error: undefined, ticket });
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
    expect(gate.getSnapshot()).toEqual({
      status: "error",
      error: text,
      ticket: undefined,
    });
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
      ticket: undefined,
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
    // Nobody uses the first request's ticket: it goes back at once.
    lease.pending[0]?.resolve(lease.grant("acquired"));
    await flush();
    expect(status()).toBe("acquiring");
    expect(lease.released).toEqual(["t1"]);
    await lease.answer("acquired");
    expect(gate.getSnapshot().ticket).toBe("t2");
    gate.stop();
    expect(lease.released).toEqual(["t1", "t2"]);
  });

  it("renews its ticket every 15 s while it holds it, and returns it when the connection goes", async () => {
    const { lease, timer, gate } = openGate();
    await lease.answer("acquired");
    expect(timer.running).toEqual([15_000]);
    timer.tick();
    timer.tick();
    expect(lease.renewals.map((renewal) => renewal.ticket)).toEqual([
      "t1",
      "t1",
    ]);
    lease.renewals[0]?.answer.resolve(true);
    // The server unreachable a moment is no loss: the next renewal tries again.
    lease.renewals[1]?.answer.reject(new ApiError("unreachable", "", 0));
    await flush();
    expect(gate.getSnapshot()).toMatchObject({
      status: "acquired",
      ticket: "t1",
    });

    gate.update(true, false);
    expect(lease.released).toEqual(["t1"]);
    expect(timer.running).toEqual([]);
    expect(gate.getSnapshot()).toMatchObject({
      status: "skipped",
      ticket: undefined,
    });
  });

  it("stops renewing the ticket it returns after a save", async () => {
    const { lease, timer, gate } = openGate();
    await lease.answer("acquired");
    gate.release();
    timer.tick();
    expect(lease.renewals).toHaveLength(0);
    expect(lease.released).toEqual(["t1"]);
    expect(gate.getSnapshot().ticket).toBeUndefined();
  });

  const refused = new ApiError(
    "lease_refused",
    "Being edited on another device. Try again shortly.",
    409,
  );

  it.each<{
    loss: string;
    lose: (gate: LeaseGateController, lease: FakeLease) => void;
  }>([
    {
      loss: "a renewal answers that the ticket has ended",
      lose: (_, lease) => lease.renewals[0]?.answer.resolve(false),
    },
    {
      loss: "a renewal is refused",
      lose: (_, lease) => lease.renewals[0]?.answer.reject(refused),
    },
    {
      loss: "a save is refused for want of a live ticket",
      lose: (gate) => gate.noteRefusal(refused),
    },
  ])("acquires again, keeping the editor, when $loss", async ({ lose }) => {
    const { lease, timer, gate } = openGate();
    await lease.answer("acquired");
    timer.tick();
    lose(gate, lease);
    await flush();
    expect(gate.getSnapshot()).toEqual({
      status: "regaining",
      error: undefined,
      ticket: undefined,
    });
    expect(lease.pending).toHaveLength(2);
    expect(timer.running).toEqual([]);

    await lease.answer("acquired");
    expect(gate.getSnapshot()).toMatchObject({
      status: "acquired",
      ticket: "t2",
    });
    expect(timer.running).toEqual([15_000]);
    // The ended ticket is not returned; the new one is, at the end.
    gate.stop();
    expect(lease.released).toEqual(["t2"]);
  });

  it("leaves the gate alone for other save failures and while the lease is not wanted", async () => {
    const { lease, gate, status } = openGate();
    await lease.answer("acquired");
    gate.noteRefusal(new ApiError("invalid", "Hours is required", 400));
    expect(status()).toBe("acquired");

    const viewing = openGate(false, true);
    viewing.gate.noteRefusal(refused);
    expect(viewing.lease.pending).toHaveLength(0);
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
