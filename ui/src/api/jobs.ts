import { useMemo, useSyncExternalStore } from "react";
import { ApiError, request } from "./client";
import { changeFeed, type StreamStatus } from "./events";

// Long operations (a restore, a CSV import) run as jobs on the server. A
// route that starts one answers 202 with the job's state; the state then
// arrives in "job" events on the event stream, and a newly connected stream
// first receives every current job again, so a reloaded page sees running
// work at once.

export interface JobError {
  /** As the route table names failures: "invalid", "not_found", "offline", … */
  code: string;
  /** The text the screen shows. */
  message: string;
}

interface JobFields {
  id: string;
  /** "restore", "restore-check", "csv-import", … */
  kind: string;
  /** Short text for the screen: "Checking the file", "Replacing your data". */
  phase: string;
  done: number;
  /** 0 while the amount of work is unknown. */
  total: number;
  /** "bytes" or "rows". */
  unit: string;
}

export type JobState = JobFields &
  (
    | { status: "running" }
    | { status: "succeeded"; result: unknown }
    | { status: "failed"; error: JobError }
  );

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

function isJobError(value: unknown): value is JobError {
  return (
    isRecord(value) &&
    typeof value.code === "string" &&
    typeof value.message === "string"
  );
}

/** A job's state as the server sends it, or undefined when it is not one. */
export function parseJobState(value: unknown): JobState | undefined {
  if (!isRecord(value)) return undefined;
  const { id, kind, phase, done, total, unit, status } = value;
  if (
    typeof id !== "string" ||
    id === "" ||
    typeof kind !== "string" ||
    typeof status !== "string"
  ) {
    return undefined;
  }
  const fields: JobFields = {
    id,
    kind,
    phase: typeof phase === "string" ? phase : "",
    done: typeof done === "number" ? done : 0,
    total: typeof total === "number" ? total : 0,
    unit: typeof unit === "string" ? unit : "",
  };
  switch (status) {
    case "running":
      return { ...fields, status };
    case "succeeded":
      return { ...fields, status, result: value.result };
    case "failed":
      return {
        ...fields,
        status,
        error: isJobError(value.error)
          ? { code: value.error.code, message: value.error.message }
          : { code: "failed", message: "Something went wrong." },
      };
    default:
      return undefined;
  }
}

/** The job a 202 answer `{"job": state}` started, or undefined for any other answer. */
export function startedJob(answer: unknown): JobState | undefined {
  return isRecord(answer) && "job" in answer
    ? parseJobState(answer.job)
    : undefined;
}

/** A finished job's failure as the error its route would have thrown. A job has no HTTP status of its own: 0. */
export function jobFailure(error: JobError): ApiError {
  return new ApiError(error.code, error.message, 0);
}

/** The part of the event feed the store listens to. */
export interface JobFeed {
  onJob(listener: (data: unknown) => void): () => void;
  onStatus(listener: (status: StreamStatus) => void): () => void;
}

interface Waiter {
  resolve: (result: unknown) => void;
  reject: (error: ApiError) => void;
}

/** Finished jobs kept for late waiters and screens; the oldest go first. */
const finishedKept = 50;

/**
 * The jobs this page knows, newest state of each, fed by the event stream.
 * A finished state is final: an older answer that says "running" never
 * replaces it.
 */
export class JobStore {
  private readonly jobs = new Map<string, JobState>();
  private snapshot: readonly JobState[] = [];
  private readonly listeners = new Set<() => void>();
  private readonly waiters = new Map<string, Waiter[]>();
  private readonly fetchJob: (id: string) => Promise<JobState>;

  constructor(feed: JobFeed, fetchJob: (id: string) => Promise<JobState>) {
    this.fetchJob = fetchJob;
    feed.onJob((data) => {
      const state = parseJobState(data);
      if (state) this.learn(state);
    });
    // An end announced while the stream was down, or dropped from a stream
    // far behind, is never sent again, so whoever waits asks for it.
    feed.onStatus(() => this.askForWaited());
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Every known job, in the order they were first seen. */
  readonly getSnapshot = (): readonly JobState[] => this.snapshot;

  get(id: string): JobState | undefined {
    return this.jobs.get(id);
  }

  /** Takes a job's state from an event or a fetch. */
  learn(state: JobState): void {
    const known = this.jobs.get(state.id);
    if (known !== undefined && known.status !== "running") return;
    this.jobs.set(state.id, state);
    this.forgetOldFinished();
    this.snapshot = [...this.jobs.values()];
    for (const listener of [...this.listeners]) listener();
    if (state.status !== "running") this.settle(state);
  }

  /** Takes the state a 202 answer gave; the events about the job may have come first. */
  started(state: JobState): void {
    if (!this.jobs.has(state.id)) this.learn(state);
  }

  /** The job's result once it succeeds; an ApiError of its error once it fails. */
  waitFor(id: string): Promise<unknown> {
    return new Promise((resolve, reject) => {
      const waiters = this.waiters.get(id) ?? [];
      waiters.push({ resolve, reject });
      this.waiters.set(id, waiters);
      const known = this.jobs.get(id);
      if (known !== undefined && known.status !== "running") {
        this.settle(known);
      }
    });
  }

  private settle(state: JobState): void {
    const waiters = this.waiters.get(state.id);
    if (waiters === undefined) return;
    this.waiters.delete(state.id);
    for (const waiter of waiters) {
      if (state.status === "succeeded") waiter.resolve(state.result);
      else if (state.status === "failed") {
        waiter.reject(jobFailure(state.error));
      }
    }
  }

  private askForWaited(): void {
    for (const id of [...this.waiters.keys()]) {
      this.fetchJob(id).then(
        (state) => this.learn(state),
        (error: unknown) => {
          // A job the server no longer knows will never end; anything else
          // (the server is unreachable meanwhile) is asked again later.
          if (error instanceof ApiError && error.code === "not_found") {
            const waiters = this.waiters.get(id) ?? [];
            this.waiters.delete(id);
            for (const waiter of waiters) waiter.reject(error);
          }
        },
      );
    }
  }

  private forgetOldFinished(): void {
    let finished = 0;
    for (const state of this.jobs.values()) {
      if (state.status !== "running") finished++;
    }
    for (const [id, state] of this.jobs) {
      if (finished <= finishedKept) return;
      if (state.status === "running" || this.waiters.has(id)) continue;
      this.jobs.delete(id);
      finished--;
    }
  }
}

/** GET /api/jobs/{id}: the job's state now (`{"job": state}` or the state itself). */
export async function getJob(id: string): Promise<JobState> {
  const answer = await request<unknown>(
    "GET",
    `/api/jobs/${encodeURIComponent(id)}`,
  );
  const state = startedJob(answer) ?? parseJobState(answer);
  if (state === undefined) {
    throw new ApiError("unexpected", "Something went wrong.", 0);
  }
  return state;
}

export const jobStore = new JobStore(changeFeed, getJob);

/** The job's result once it succeeds; fails with an ApiError of the job's error. */
export function waitForJob(id: string): Promise<unknown> {
  return jobStore.waitFor(id);
}

/**
 * Reads the answer of a route that may start a job: a 202 `{"job": state}`
 * is followed to its end and answers the job's result (`onJob` is told of
 * the job first, so the screen can draw its progress); any other answer is
 * the route's own.
 */
export async function answerOrJob<T>(
  answer: unknown,
  onJob?: (job: JobState) => void,
): Promise<T> {
  const job = startedJob(answer);
  if (job === undefined) return answer as T;
  jobStore.started(job);
  onJob?.(job);
  return (await waitForJob(job.id)) as T;
}

/** One job's latest state, followed live; undefined for no id or a job not yet known. */
export function useJob(id: string | undefined): JobState | undefined {
  return useSyncExternalStore(jobStore.subscribe, () =>
    id === undefined ? undefined : jobStore.get(id),
  );
}

/** The jobs this page knows (of one kind, when given), followed live. */
export function useJobs(kind?: string): readonly JobState[] {
  const all = useSyncExternalStore(jobStore.subscribe, jobStore.getSnapshot);
  return useMemo(
    () => (kind === undefined ? all : all.filter((job) => job.kind === kind)),
    [all, kind],
  );
}
