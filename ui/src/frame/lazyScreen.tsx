import { type ComponentType, lazy, Suspense } from "react";

const loaders: (() => Promise<unknown>)[] = [];

/**
 * A screen whose code is fetched the first time it is shown, or earlier by
 * preloadScreens, so the first screen does not wait for every other one.
 * Until the code is in, the screen's area stays empty; the frame around it
 * stays as it was.
 */
export function lazyScreen<Module>(
  load: () => Promise<Module>,
  pick: (module: Module) => ComponentType,
): ComponentType {
  let pending: Promise<{ default: ComponentType }> | undefined;
  const loadScreen = () =>
    (pending ??= load().then(
      (module) => ({ default: pick(module) }),
      (error: unknown) => {
        pending = undefined;
        throw error;
      },
    ));
  loaders.push(loadScreen);
  const Screen = lazy(loadScreen);
  return function LazyScreen() {
    return (
      <Suspense fallback={null}>
        <Screen />
      </Suspense>
    );
  };
}

/** Fetches the code of every lazy screen, so moving to one later does not wait. */
export function preloadScreens(): void {
  for (const load of loaders) void load().catch(() => undefined);
}
