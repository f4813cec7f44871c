import { useEffect, useState } from "react";

/** How long work may take before a screen shows that it is working. */
export const progressDelayMs = 500;

/** True once `busy` has lasted longer than half a second; false as soon as it ends. */
export function useDelayedFlag(busy: boolean): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!busy) {
      setShown(false);
      return;
    }
    const timer = window.setTimeout(() => setShown(true), progressDelayMs);
    return () => window.clearTimeout(timer);
  }, [busy]);
  return busy && shown;
}
