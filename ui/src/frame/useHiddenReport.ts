import { useEffect } from "react";
import { reportHidden, syncStore } from "../api/sync";
import { isDesktopHost } from "./host";

/**
 * In a browser, tells the server each time the page becomes hidden, so that
 * this device's changes are pushed before it may be closed. The desktop
 * window reports its own visibility to the server.
 */
export function useHiddenReport(): void {
  useEffect(() => {
    if (isDesktopHost()) return;
    const onVisibility = () => {
      if (document.visibilityState !== "hidden") return;
      if (syncStore.getSnapshot()?.state.coordinator !== true) return;
      // Nothing to show: the page is going out of sight.
      reportHidden().catch(() => undefined);
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, []);
}
