import { request } from "./client";

/** Asks the server to try opening the data store again. */
export async function openStore(): Promise<void> {
  await request<unknown>("POST", "/api/store/open");
}
