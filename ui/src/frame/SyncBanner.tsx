import { useState } from "react";
import { type JobState, useJob } from "../api/jobs";
import { changesBannerShown, pullNow, syncStore, useSync } from "../api/sync";
import { JobProgress } from "../components/JobProgress";
import { FrameBanner } from "./FrameBanner";

type Pull =
  | { kind: "none" }
  | { kind: "running"; job?: JobState }
  | { kind: "failed"; message: string };

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : "";
}

/**
 * "Changes from another device available" with "Sync now", which pulls them
 * and draws the pull's progress here; a failed pull stays in its place until
 * dismissed. A dismissal lasts until the status leaves "available".
 */
export function SyncBanner() {
  const snapshot = useSync();
  const [dismissedAt, setDismissedAt] = useState<number>();
  const [pull, setPull] = useState<Pull>({ kind: "none" });
  const started = pull.kind === "running" ? pull.job : undefined;
  const job = useJob(started?.id) ?? started;

  const syncNow = () => {
    setPull({ kind: "running" });
    pullNow((state) => setPull({ kind: "running", job: state })).then(
      () => {
        // The status leaves "available" right after; until then the banner stays away.
        setDismissedAt(syncStore.getSnapshot()?.availableCount);
        setPull({ kind: "none" });
      },
      (error: unknown) =>
        setPull({ kind: "failed", message: messageOf(error) || "Sync failed" }),
    );
  };

  if (pull.kind === "failed") {
    return (
      <FrameBanner
        icon="alert"
        tone="danger"
        label="Sync failed"
        onDismiss={() => setPull({ kind: "none" })}
      >
        <p className="frame-banner__failure" role="alert">
          {pull.message}
        </p>
      </FrameBanner>
    );
  }
  const pulling = pull.kind === "running";
  if (!pulling && !changesBannerShown(snapshot, dismissedAt)) return null;

  return (
    <FrameBanner
      icon="sync"
      tone="amber"
      label="Changes from another device"
      actions={
        <button
          type="button"
          className="button button--primary frame-banner__action"
          onClick={syncNow}
          disabled={pulling}
        >
          {pulling ? "Syncing…" : "Sync now"}
        </button>
      }
      onDismiss={
        pulling ? undefined : () => setDismissedAt(snapshot?.availableCount)
      }
    >
      <p>Changes from another device available</p>
      {job !== undefined && <JobProgress job={job} />}
    </FrameBanner>
  );
}
