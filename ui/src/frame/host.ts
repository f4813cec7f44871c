declare global {
  interface Window {
    /** Defined by the desktop host before the page runs. */
    __BRINDLE_HOST__?: unknown;
  }
}

/** True when the page runs inside Brindle's desktop window rather than a plain browser. */
export function isDesktopHost(): boolean {
  return "__BRINDLE_HOST__" in window;
}

export function isAndroid(): boolean {
  return navigator.userAgent.toLowerCase().includes("android");
}
