import { useEffect } from "react";
import { changeFeed } from "../api/events";
import type { FrameView } from "../api/frame";
import { preloadScreens } from "./lazyScreen";
import { RoutedScreen } from "./RoutedScreen";
import { RouterProvider } from "./RouterProvider";
import { Splash } from "./Splash";
import { useHiddenReport } from "./useHiddenReport";

const screenPreloadDelayMs = 500;

export function App({ frame }: { frame: FrameView }) {
  useEffect(() => {
    changeFeed.start();
  }, []);
  useHiddenReport();

  // Once the first screen is up, the other screens' code is fetched ahead of
  // need, so moving to one does not wait for it.
  useEffect(() => {
    const timer = window.setTimeout(preloadScreens, screenPreloadDelayMs);
    return () => window.clearTimeout(timer);
  }, []);

  return (
    <RouterProvider>
      <RoutedScreen frame={frame} />
      <Splash version={frame.version} />
    </RouterProvider>
  );
}
