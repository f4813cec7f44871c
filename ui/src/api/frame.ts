import { request } from "./client";
import { googleConnection } from "./connection";

/** What the frame around every screen shows; also the store check at start-up. */
export interface FrameView {
  version: string;
  companyName?: string;
  logoDataUrl?: string;
  /** Whether a Google account is connected. */
  googleConnected?: boolean;
}

/** Passes what a frame says on to the page-wide state that follows it. */
export function takeFrame(frame: FrameView): FrameView {
  if (frame.googleConnected !== undefined) {
    googleConnection.learn(frame.googleConnected);
  }
  return frame;
}

export async function getFrame(): Promise<FrameView> {
  return takeFrame(await request<FrameView>("GET", "/api/frame"));
}
