import type { LeaseAnswer } from "../api/lease";

// The state machine behind an editor's lease gate, kept apart from React so
// that its states can be driven directly. One controller lives as long as
// its editor is shown.

export type LeaseStatus =
  "skipped" | "acquiring" | "acquired" | "blocked" | "error" | "viewonly";

/** The two lease operations the gate calls, and nothing else. */
export interface LeaseOperations {
  acquire(): Promise<LeaseAnswer>;
  release(): Promise<void>;
}

export interface LeaseGateState {
  status: LeaseStatus;
  /** The failure text while `status` is "error". */
  error: string | undefined;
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
  private readonly listeners = new Set<() => void>();
  private state: LeaseGateState;
  /** The inputs last acted on; undefined before the first update and after stop. */
  private applied: Inputs | undefined;
  /** Set while this gate obtained the lease and has not given it back. */
  private holding = false;
  private stopped = false;
  /** Numbers acquisitions, so that only the latest one's answer is shown. */
  private attempt = 0;

  constructor(
    lease: LeaseOperations,
    enabled: boolean | undefined,
    connected: boolean | undefined,
  ) {
    this.lease = lease;
    this.state = {
      status: need({ enabled, connected }) === "skip" ? "skipped" : "acquiring",
      error: undefined,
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
        this.set({ status: "skipped", error: undefined });
        return;
      case "wait":
        this.attempt++;
        this.set({ status: "acquiring", error: undefined });
        return;
      case "acquire":
        if (
          previous !== undefined &&
          previous.enabled === enabled &&
          previous.connected === undefined
        ) {
          return;
        }
        this.acquire();
    }
  }

  /** Asks for the lease again, after "blocked" or "error". */
  readonly retry = (): void => {
    if (this.applied === undefined || need(this.applied) !== "acquire") return;
    this.acquire();
  };

  /** Shows the editor read-only without the lease. */
  readonly proceedViewOnly = (): void => {
    this.attempt++;
    this.set({ status: "viewonly", error: undefined });
  };

  /** Gives the lease back when this gate holds it; editors call it after a save or a delete. */
  readonly release = (): void => {
    if (!this.holding) return;
    this.holding = false;
    // A failed release is dealt with by the sync side, not by the editor.
    this.lease.release().catch(() => undefined);
  };

  /** The editor is closing: gives back a lease it still holds, also one granted later. */
  stop(): void {
    this.stopped = true;
    this.applied = undefined;
    this.attempt++;
    this.release();
  }

  private acquire(): void {
    const attempt = ++this.attempt;
    this.set({ status: "acquiring", error: undefined });
    this.lease.acquire().then(
      (answer) => {
        if (answer === "acquired") {
          this.holding = true;
          if (this.stopped) {
            this.release();
            return;
          }
        }
        if (attempt !== this.attempt) return;
        if (answer === "acquired") {
          this.set({ status: "acquired", error: undefined });
        } else if (answer === "held-by-other") {
          this.set({ status: "blocked", error: undefined });
        } else {
          this.set({ status: "skipped", error: undefined });
        }
      },
      (error: unknown) => {
        if (attempt !== this.attempt) return;
        this.set({ status: "error", error: failureText(error) });
      },
    );
  }

  private set(state: LeaseGateState): void {
    if (
      state.status === this.state.status &&
      state.error === this.state.error
    ) {
      return;
    }
    this.state = state;
    for (const listener of [...this.listeners]) listener();
  }
}
