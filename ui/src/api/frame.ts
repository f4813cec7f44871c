import { request } from "./client";

/** What the frame around every screen shows; also the store check at start-up. */
export interface FrameView {
  version: string;
  companyName?: string;
  logoDataUrl?: string;
}

export function getFrame(): Promise<FrameView> {
  return request<FrameView>("GET", "/api/frame");
}
