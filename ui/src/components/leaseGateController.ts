import { isLeaseRefused, type LeaseGrant } from "../api/lease";

// The state machine behind an editor's lease gate, kept apart from React so
// that its states can be driven directly. One controller lives as long as
// its editor is shown.

/**
 * "regaining" is an acquisition after the held ticket was lost (it was not
 * renewed in time, or a save was refused): the editor stays on screen,
 * read-only, with what was typed.
 */
export type LeaseStatus =
  | "skipped"
  | "acquiring"
  | "regaining"
  | "acquired"
  | "blocked"
  | "error"
  | "viewonly";

/** The lease operations the gate calls, and nothing else. */
export interface LeaseOperations {
  acquire(): Promise<LeaseGrant>;
  /** False when the ticket has ended. */
  renew(ticket: string): Promise<boolean>;
  release(ticket: string): Promise<void>;
}

/** Runs `task` every `ms` until the returned stop is called. */
export type Repeat = (ms: number, task: () => void) => () => void;

const everyInterval: Repeat = (ms, task) => {
  const id = setInterval(task, ms);
  return () => clearInterval(id);
};

/** Tickets end after a minute without renewal; a gate renews four times as often. */
export const renewalIntervalMs = 15_000;

export interface LeaseGateState {
  status: LeaseStatus;
  /** The failure text while `status` is "error". */
  error: string | undefined;
  /** The ticket the editor's saves and deletes carry while the gate holds one. */
  ticket: string | undefined;
}

interface Inputs {
  /** Undefined while the edited record loads; false when it may not be edited at all. */
  enabled: boolean | undefined;
  /** Whether a Google account is connected; undefined until known. */
  connected: boolean | undefined;
}

type Need = "skip" | "wait" | "acquire";

// An unknown connection does not hold the editor back: the server itself
// answers "skipped" when no account is connected.
function need({ enabled, connected }: Inputs): Need {
  if (enabled === false || connected === false) return "skip";
  if (enabled === undefined) return "wait";
  return "acquire";
}

function failureText(error: unknown): string {
  if (error instanceof Error && error.message !== "") return error.message;
  return "Unknown error";
}

export class LeaseGateController {
  private readonly lease: LeaseOperations;
  private readonly repeat: Repeat;
  private readonly listeners = new Set<() => void>();
  private state: LeaseGateState;
  /** The inputs last acted on; undefined before the first update and after stop. */
  private applied: Inputs | undefined;
  /** The ticket this gate holds and has not returned. */
  private held: string | undefined;
  private stopRenewal: (() => void) | undefined;
  private stopped = false;
  /** Numbers acquisitions, so that only the latest one's answer is shown. */
  private attempt = 0;

  constructor(
    lease: LeaseOperations,
    enabled: boolean | undefined,
    connected: boolean | undefined,
    repeat: Repeat = everyInterval,
  ) {
    this.lease = lease;
    this.repeat = repeat;
    this.state = {
      status: need({ enabled, connected }) === "skip" ? "skipped" : "acquiring",
      error: undefined,
      ticket: undefined,
    };
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  readonly getSnapshot = (): LeaseGateState => this.state;

  /**
   * Acts on the record's editability and the connection: skips, waits or
   * acquires whenever either changes. Learning that an account is connected
   * while an acquisition made without knowing it stands asks nothing again.
   */
  update(enabled: boolean | undefined, connected: boolean | undefined): void {
    this.stopped = false;
    const previous = this.applied;
    const next = { enabled, connected };
    this.applied = next;
    if (
      previous !== undefined &&
      previous.enabled === enabled &&
      previous.connected === connected
    ) {
      return;
    }

    switch (need(next)) {
      case "skip":
        this.attempt++;
        this.giveBack();
        this.set({ status: "skipped", error: undefined, ticket: undefined });
        return;
      case "wait":
        this.attempt++;
        this.giveBack();
        this.set({ status: "acquiring", error: undefined, ticket: undefined });
        return;
      case "acquire":
        if (
          previous !== undefined &&
          previous.enabled === enabled &&
          previous.connected === undefined
        ) {
          return;
        }
        this.acquire("acquiring");
    }
  }

  /** Asks for the lease again, after "blocked" or "error". */
  readonly retry = (): void => {
    if (this.applied === undefined || need(this.applied) !== "acquire") return;
    this.acquire("acquiring");
  };

  /** Shows the editor read-only without the lease. */
  readonly proceedViewOnly = (): void => {
    this.attempt++;
    this.giveBack();
    this.set({ status: "viewonly", error: undefined, ticket: undefined });
  };

  /** Returns the ticket when this gate holds one; editors call it after a save or a delete. */
  readonly release = (): void => {
    if (this.held === undefined) return;
    this.giveBack();
    this.set({ ...this.state, ticket: undefined });
  };

  /**
   * Looks at a failed save or delete: when the server refused it for want of
   * a live ticket, the gate acquires again, keeping the editor. Any other
   * failure is the editor's to show.
   */
  readonly noteRefusal = (error: unknown): void => {
    if (!isLeaseRefused(error) || this.stopped) return;
    if (this.applied === undefined || need(this.applied) !== "acquire") return;
    this.lost();
  };

  /** The editor is closing: returns a ticket it still holds, also one granted later. */
  stop(): void {
    this.stopped = true;
    this.applied = undefined;
    this.attempt++;
    this.giveBack();
  }

  private acquire(status: "acquiring" | "regaining"): void {
    const attempt = ++this.attempt;
    this.set({ status, error: undefined, ticket: undefined });
    this.lease.acquire().then(
      (grant) => {
        if (attempt !== this.attempt || this.stopped) {
          // Nobody will use a ticket granted to a superseded request.
          if (grant.result === "acquired") this.returnTicket(grant.ticket);
          return;
        }
        if (grant.result === "acquired") {
          this.hold(grant.ticket);
        } else if (grant.result === "held-by-other") {
          this.set({ status: "blocked", error: undefined, ticket: undefined });
        } else {
          this.set({ status: "skipped", error: undefined, ticket: undefined });
        }
      },
      (error: unknown) => {
        if (attempt !== this.attempt) return;
        this.set({
          status: "error",
          error: failureText(error),
          ticket: undefined,
        });
      },
    );
  }

  private hold(ticket: string): void {
    this.held = ticket;
    if (ticket !== "") {
      this.stopRenewal = this.repeat(renewalIntervalMs, () =>
        this.renew(ticket),
      );
    }
    this.set({ status: "acquired", error: undefined, ticket });
  }

  private renew(ticket: string): void {
    this.lease.renew(ticket).then(
      (live) => {
        if (!live && this.held === ticket) this.lost();
      },
      (error: unknown) => {
        // Anything but a refusal (the server unreachable a moment) keeps the
        // ticket: the next renewal tries again.
        if (isLeaseRefused(error) && this.held === ticket) this.lost();
      },
    );
  }

  /** The held ticket has ended: it is forgotten, not returned, and the lease asked for again. */
  private lost(): void {
    this.forget();
    this.acquire("regaining");
  }

  private giveBack(): void {
    const ticket = this.held;
    this.forget();
    if (ticket !== undefined) this.returnTicket(ticket);
  }

  private forget(): void {
    this.held = undefined;
    this.stopRenewal?.();
    this.stopRenewal = undefined;
  }

  private returnTicket(ticket: string): void {
    // A failed release is dealt with by the sync side, not by the editor.
    this.lease.release(ticket).catch(() => undefined);
  }

  private set(state: LeaseGateState): void {
    if (
      state.status === this.state.status &&
      state.error === this.state.error &&
      state.ticket === this.state.ticket
    ) {
      return;
    }
    this.state = state;
    for (const listener of [...this.listeners]) listener();
  }
}
