import { useEffect } from "react";
import { changeFeed } from "../api/events";
import type { FrameView } from "../api/frame";
import { RoutedScreen } from "./RoutedScreen";
import { RouterProvider } from "./RouterProvider";
import { Splash } from "./Splash";

export function App({ frame }: { frame: FrameView }) {
  useEffect(() => {
    changeFeed.start();
  }, []);

  return (
    <RouterProvider>
      <RoutedScreen frame={frame} />
      <Splash version={frame.version} />
    </RouterProvider>
  );
}
