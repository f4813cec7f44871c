// Data the server wrote into the page (JSON in a <script type="application/json">
// element), so the first screen needs no request for it.

/** Reads the element's JSON and removes the element: each is taken once. */
export function takeJsonInPage(id: string): unknown {
  const element = document.getElementById(id);
  const text = element?.textContent ?? "";
  element?.remove();
  if (text === "") return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

interface FirstView {
  /** The request the answer stands for: method GET, path with its query. */
  path: string;
  answer: unknown;
}

function isFirstView(value: unknown): value is FirstView {
  return (
    typeof value === "object" &&
    value !== null &&
    "path" in value &&
    typeof value.path === "string" &&
    "answer" in value
  );
}

let firstView: FirstView | undefined;
let firstViewRead = false;

/**
 * The answer the server wrote into the page for the first screen's request to
 * `path`, taken once: the screen shows it at once while its own request is on
 * its way, and a later visit to the screen waits for its request as usual.
 */
export function takeFirstView<T>(path: string): T | undefined {
  if (!firstViewRead) {
    firstViewRead = true;
    const value = takeJsonInPage("first-view");
    firstView = isFirstView(value) ? value : undefined;
  }
  const taken = firstView;
  firstView = undefined;
  return taken?.path === path ? (taken.answer as T) : undefined;
}
