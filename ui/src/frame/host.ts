/** An event the desktop host delivers to a listener. */
export interface HostEvent<T> {
  event: string;
  /** The listener's id, as `listen` answered it. */
  id: number;
  payload: T;
}

/** The bridge the desktop host defines before the page runs (host/README.md). */
export interface DesktopHostBridge {
  invoke<T = unknown>(
    command: string,
    args?: Record<string, unknown>,
  ): Promise<T>;
  listen<T = unknown>(
    event: string,
    callback: (event: HostEvent<T>) => void,
  ): Promise<number>;
  unlisten(event: string, eventId: number): Promise<void>;
}

declare global {
  interface Window {
    /** Defined by the desktop host before the page runs. */
    __BRINDLE_HOST__?: DesktopHostBridge;
  }
}

/** True when the page runs inside Brindle's desktop window rather than a plain browser. */
export function isDesktopHost(): boolean {
  return "__BRINDLE_HOST__" in window;
}

export function isAndroid(): boolean {
  return navigator.userAgent.toLowerCase().includes("android");
}

function bridge(): DesktopHostBridge {
  const host = window.__BRINDLE_HOST__;
  if (!host) throw new Error("Brindle's desktop host is not available.");
  return host;
}

/**
 * Calls a host command: "print_page", "open_url" ({ url }), "start"
 * ({ config: { response } }, answers the port) or "cancel" ({ port }).
 * Rejects with an Error carrying the host's text.
 */
export function invokeHost<T = unknown>(
  command: string,
  args?: Record<string, unknown>,
): Promise<T> {
  return bridge().invoke<T>(command, args);
}

/**
 * Delivers every later emission of `event` (such as "oauth://url") to
 * `callback`. Answers a function that stops the delivery.
 */
export async function listenToHost<T = unknown>(
  event: string,
  callback: (event: HostEvent<T>) => void,
): Promise<() => Promise<void>> {
  const host = bridge();
  const id = await host.listen<T>(event, callback);
  return () => host.unlisten(event, id);
}
