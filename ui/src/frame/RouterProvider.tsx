import {
  type ReactNode,
  useCallback,
  useEffect,
  useMemo,
  useState,
} from "react";
import { type NavigateOptions, NavigationContext } from "./navigation";
import { dashboardPath } from "./routes";

interface WindowLocation {
  pathname: string;
  search: string;
}

/** Reads the window location, first turning "/" into the dashboard without a history entry. */
function settledLocation(): WindowLocation {
  if (window.location.pathname === "/") {
    window.history.replaceState(window.history.state, "", dashboardPath);
  }
  return { pathname: window.location.pathname, search: window.location.search };
}

export function RouterProvider({ children }: { children: ReactNode }) {
  const [location, setLocation] = useState(settledLocation);

  useEffect(() => {
    const onPopState = () => setLocation(settledLocation());
    window.addEventListener("popstate", onPopState);
    return () => window.removeEventListener("popstate", onPopState);
  }, []);

  const navigate = useCallback((to: string, options?: NavigateOptions) => {
    const target = new URL(to, window.location.href);
    if (target.origin !== window.location.origin) {
      window.location.assign(target.href);
      return;
    }
    // Like a plain link, going to the address already shown adds no entry.
    const replace =
      options?.replace === true || target.href === window.location.href;
    const url = target.pathname + target.search + target.hash;
    if (replace) window.history.replaceState(null, "", url);
    else window.history.pushState(null, "", url);
    setLocation(settledLocation());
  }, []);

  const navigation = useMemo(
    () => ({ ...location, navigate }),
    [location, navigate],
  );
  return (
    <NavigationContext.Provider value={navigation}>
      {children}
    </NavigationContext.Provider>
  );
}
