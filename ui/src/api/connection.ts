import { request } from "./client";
import { useLiveView } from "./liveView";

export interface ConnectionView {
  /** True while a Google account is connected. */
  connected: boolean;
}

export const connectionTables = ["connections"] as const;

export function getConnection(): Promise<ConnectionView> {
  return request<ConnectionView>("GET", "/api/connection");
}

/** Whether a Google account is connected, followed live; undefined until known. */
export function useGoogleConnected(): boolean | undefined {
  return useLiveView(getConnection, connectionTables).data?.connected;
}
