import { Fragment, StrictMode } from "react";
import type { Root } from "react-dom/client";
import { toApiError } from "../api/client";
import { type FrameView, getFrame, takeFrame } from "../api/frame";
import { takeJsonInPage } from "../api/inPage";
import { openStore } from "../api/store";
import { takeUpgradeMarkerAfterFirstScreen } from "./UpgradingMarker";
import { App } from "./App";
import { StoreUnavailable } from "./StoreUnavailable";

// StrictMode's extra checks run in development only; a production build has
// nothing to wrap.
const Checks = import.meta.env.DEV ? StrictMode : Fragment;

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
    <Checks>
      <App frame={frame} />
    </Checks>,
  );
  takeUpgradeMarkerAfterFirstScreen();
}

function showStoreUnavailable(root: Root, message: string): void {
  // The overlay would hide the message, and the upgrade it announced has stopped.
  hideUpgradeOverlay();
  const retry = async () => {
    await openStore();
    mountApp(root, await getFrame());
  };
  root.render(
    <Checks>
      <StoreUnavailable message={message} onRetry={retry} />
    </Checks>,
  );
}

/**
 * The frame the server wrote into the page when it had the store open; taken
 * once, so a later start-up asks the server.
 */
function frameInPage(): FrameView | undefined {
  return takeJsonInPage("first-frame") as FrameView | undefined;
}

/**
 * Mounts the interface with the frame the server wrote into the page, or
 * else checks that the server has the data store open (GET /api/frame)
 * first; until the store opens, only the message with its "Try again" button
 * is shown.
 */
export async function startUp(root: Root): Promise<void> {
  const inPage = frameInPage();
  if (inPage) {
    mountApp(root, takeFrame(inPage));
    return;
  }
  let frame: FrameView;
  try {
    frame = await getFrame();
  } catch (error) {
    showStoreUnavailable(root, toApiError(error).message);
    return;
  }
  mountApp(root, frame);
}
