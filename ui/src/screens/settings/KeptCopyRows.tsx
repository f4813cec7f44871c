import { useState } from "react";
import { type JobState, useJob } from "../../api/jobs";
import { useLiveView } from "../../api/liveView";
import {
  getKeptCopies,
  type KeptCopy,
  restoreKeptCopy,
  useSync,
} from "../../api/sync";
import { JobProgress } from "../../components/JobProgress";
import { TypedConfirmDialog } from "../../components/TypedConfirmDialog";
import { ViewError } from "../../components/ViewError";
import "./BackupRows.css";

function sizeText(bytes: number): string {
  if (bytes < 1024 * 1024) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/**
 * "Copies kept before a sync": the copies a pull kept of changes this device
 * had not pushed, newest first, each restored behind a typed RESTORE as a
 * restore from file is. Drawn only when there is one.
 */
export function KeptCopyRows() {
  // A newly kept copy arrives with the sync state; a replaced store may
  // come with one too.
  const keptCopy = useSync()?.state.keptCopy ?? "";
  const live = useLiveView(getKeptCopies, ["settings"], { query: keptCopy });
  const [confirming, setConfirming] = useState<KeptCopy>();
  const [restored, setRestored] = useState<string>();
  const [jobId, setJobId] = useState<string>();
  const job = useJob(jobId);
  const copies = live.data ?? [];
  if (live.error) return <ViewError error={live.error} />;
  if (copies.length === 0 && !job && restored === undefined) return null;

  // A failure shows in the confirmation, which stays open.
  const restore = async (copy: KeptCopy, typed: string) => {
    setRestored(undefined);
    await restoreKeptCopy(copy.name, typed, (started: JobState) =>
      setJobId(started.id),
    );
    setConfirming(undefined);
    setRestored(copy.date);
  };

  return (
    <div className="backup-rows kept-copy-rows">
      <div className="backup-row kept-copy-rows__heading">
        <span className="backup-row__text">
          <span className="backup-row__title">Copies kept before a sync</span>
          <span className="backup-row__hint">
            This device’s changes that were not synced when data from another
            device replaced them.
          </span>
        </span>
      </div>
      <ul className="kept-copy-rows__list">
        {copies.map((copy) => (
          <li key={copy.name} className="backup-row kept-copy-row">
            <span className="backup-row__text">
              <span className="kept-copy-row__date">{copy.date}</span>
              <span className="backup-row__hint">{sizeText(copy.size)}</span>
            </span>
            <button
              type="button"
              className="button kept-copy-row__restore"
              aria-label={`Restore the copy kept ${copy.date}`}
              disabled={confirming !== undefined || job?.status === "running"}
              onClick={() => setConfirming(copy)}
            >
              Restore
            </button>
          </li>
        ))}
      </ul>
      {confirming && (
        <TypedConfirmDialog
          block="restore-confirmation"
          name="Restore the kept copy"
          tone="danger"
          word="RESTORE"
          confirmLabel="Restore"
          busyLabel="Restoring…"
          onConfirm={(typed) => restore(confirming, typed)}
          onCancel={() => setConfirming(undefined)}
        >
          <p className="restore-confirmation__holds">
            The copy kept {confirming.date}.
          </p>
          <p className="restore-confirmation__warning">
            Restoring replaces all the data on this computer with the copy’s. A
            safety copy of your current data is saved first.
          </p>
        </TypedConfirmDialog>
      )}
      {job && <JobProgress job={job} />}
      {restored !== undefined && (
        <p className="backup-rows__done" role="status">
          Your data was restored from the copy kept {restored}.
        </p>
      )}
    </div>
  );
}
