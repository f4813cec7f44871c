import type { FrameView } from "../api/frame";
import { Frame } from "./Frame";
import { RouteParamsContext, useNavigation } from "./navigation";
import { NotFoundScreen } from "./NotFoundScreen";
import { matchRoute } from "./routeMatch";
import { routes } from "./routes";

/** The screen for the current path, inside the frame unless it fills the window. */
export function RoutedScreen({ frame }: { frame: FrameView }) {
  const { pathname } = useNavigation();
  const match = matchRoute(routes, pathname);

  if (!match) {
    return (
      <Frame frame={frame}>
        <NotFoundScreen />
      </Frame>
    );
  }

  const Screen = match.route.screen;
  // Keyed by path, so moving between two records of one kind starts afresh.
  const screen = (
    <RouteParamsContext.Provider value={match.params}>
      <Screen key={pathname} />
    </RouteParamsContext.Provider>
  );
  if (match.route.layout === "fullWindow") {
    return <div className="full-window">{screen}</div>;
  }
  return <Frame frame={frame}>{screen}</Frame>;
}
