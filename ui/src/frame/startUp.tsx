import { StrictMode } from "react";
import type { Root } from "react-dom/client";
import { toApiError } from "../api/client";
import { type FrameView, getFrame } from "../api/frame";
import { openStore } from "../api/store";
import { App } from "./App";
import { StoreUnavailable } from "./StoreUnavailable";

function hideUpgradeOverlay(): void {
  const overlay = document.getElementById("upgrade-overlay");
  if (overlay) overlay.hidden = true;
}

function requestPersistentStorage(): void {
  // Asked for, never awaited: the answer changes nothing here.
  void navigator.storage?.persist?.().catch(() => undefined);
}

function mountApp(root: Root, frame: FrameView): void {
  requestPersistentStorage();
  hideUpgradeOverlay();
  root.render(
    <StrictMode>
      <App frame={frame} />
    </StrictMode>,
  );
}

function showStoreUnavailable(root: Root, message: string): void {
  // The overlay would hide the message, and the upgrade it announced has stopped.
  hideUpgradeOverlay();
  const retry = async () => {
    await openStore();
    mountApp(root, await getFrame());
  };
  root.render(
    <StrictMode>
      <StoreUnavailable message={message} onRetry={retry} />
    </StrictMode>,
  );
}

/**
 * Checks that the server has the data store open (GET /api/frame), then
 * mounts the interface; until the store opens, only the message with its
 * "Try again" button is shown.
 */
export async function startUp(root: Root): Promise<void> {
  let frame: FrameView;
  try {
    frame = await getFrame();
  } catch (error) {
    showStoreUnavailable(root, toApiError(error).message);
    return;
  }
  mountApp(root, frame);
}
