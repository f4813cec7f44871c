// Brindle's host bridge. The desktop host runs this before any script of the page, in every page
// of its own origin, so the page finds window.__BRINDLE_HOST__ from its first line on.
(() => {
  "use strict";
  const channel = window.webkit.messageHandlers.brindle;
  const callbacks = new Map(); // handler id → the page's callback
  const handlerOfListener = new Map(); // listener id (from the host) → handler id
  let nextHandler = 1;

  // Every command answers a Promise; a refusal rejects it with an Error carrying the host's text.
  async function invoke(command, args = {}) {
    try {
      return await channel.postMessage({ command, args });
    } catch (error) {
      throw error instanceof Error ? error : new Error(String(error));
    }
  }

  // Calls `callback({ event, id, payload })` for every later emission of `event`. Answers the
  // listener id that unlisten takes.
  async function listen(event, callback) {
    if (typeof callback !== "function") throw new TypeError("listen needs a callback");
    const handler = nextHandler++;
    callbacks.set(handler, callback);
    try {
      const id = await invoke("listen", { event, target: { kind: "Any" }, handler });
      handlerOfListener.set(id, handler);
      return id;
    } catch (error) {
      callbacks.delete(handler);
      throw error;
    }
  }

  async function unlisten(event, eventId) {
    await invoke("unlisten", { event, eventId });
    callbacks.delete(handlerOfListener.get(eventId));
    handlerOfListener.delete(eventId);
  }

  // The host calls this to hand an emitted event to one listener's callback.
  function deliver(handler, message) {
    const callback = callbacks.get(handler);
    if (callback) callback(message);
  }

  const host = { invoke, listen, unlisten };
  Object.defineProperty(host, "deliver", { value: deliver });
  Object.defineProperty(window, "__BRINDLE_HOST__", { value: Object.freeze(host), enumerable: true });
})();
