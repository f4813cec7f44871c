import { type SyncStripTone, syncStripTone, useSync } from "../api/sync";
import "./SyncStrip.css";

const labels: Record<SyncStripTone, string> = {
  busy: "Syncing with your other devices",
  synced: "Synced",
  error: "Sync failed",
};

/** The thin bar under the header that shows sync at work, done, or failed; absent otherwise. */
export function SyncStrip() {
  const state = useSync()?.state;
  const tone = syncStripTone(state);
  if (tone === undefined) return null;
  const label = tone === "error" && state?.error ? state.error : labels[tone];
  return (
    <div
      className={`sync-strip sync-strip--${tone}`}
      role="status"
      aria-label={label}
      title={label}
      data-status={state?.status}
    />
  );
}
