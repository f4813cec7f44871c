import { useEffect, useSyncExternalStore } from "react";

// The jobs whose progress a screen draws where it was started, so that the
// frame's list of running work does not draw them a second time.

const counts = new Map<string, number>();
let snapshot: ReadonlySet<string> = new Set();
const listeners = new Set<() => void>();

function changed(): void {
  snapshot = new Set(counts.keys());
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Marks the job as drawn in place while the calling component is mounted. */
export function useShownInPlace(id: string, inPlace: boolean): void {
  useEffect(() => {
    if (!inPlace) return;
    counts.set(id, (counts.get(id) ?? 0) + 1);
    changed();
    return () => {
      const left = (counts.get(id) ?? 1) - 1;
      if (left > 0) counts.set(id, left);
      else counts.delete(id);
      changed();
    };
  }, [id, inPlace]);
}

/** The ids of the jobs some screen draws in place now. */
export function useJobsShownInPlace(): ReadonlySet<string> {
  return useSyncExternalStore(subscribe, () => snapshot);
}
