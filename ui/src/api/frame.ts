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

export async function getFrame(): Promise<FrameView> {
  const frame = await request<FrameView>("GET", "/api/frame");
  if (frame.googleConnected !== undefined) {
    googleConnection.learn(frame.googleConnected);
  }
  return frame;
}
