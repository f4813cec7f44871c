import { useRef, useState } from "react";
import { type ApiError, toApiError } from "../../api/client";
import {
  backupFileUrl,
  checkRestoreFile,
  type RestorePreview,
  restoreFromFile,
} from "../../api/backups";
import { type JobState, useJob } from "../../api/jobs";
import { JobProgress } from "../../components/JobProgress";
import { RestoreConfirmation } from "./RestoreConfirmation";
import "./BackupRows.css";

type RestoreState =
  | { step: "idle" }
  | { step: "checking" }
  | { step: "confirming"; preview: RestorePreview }
  | { step: "restored" };

/**
 * The Data section's two rows for whole-store copies on this machine: "Back
 * up to file" saves the export document under a dated name; "Restore from
 * file" checks a chosen document, shows what it holds, asks for a typed
 * RESTORE and replaces the data. Checking and restoring run as jobs whose
 * progress shows below the rows; once the data is replaced, every open
 * screen fetches its views again, this one included.
 */
export function BackupRows() {
  const input = useRef<HTMLInputElement>(null);
  const [state, setState] = useState<RestoreState>({ step: "idle" });
  const [error, setError] = useState<ApiError>();
  const [jobId, setJobId] = useState<string>();
  const job = useJob(jobId);
  const follow = (started: JobState) => setJobId(started.id);

  const choose = async (file: File | undefined) => {
    if (!file) return;
    setError(undefined);
    setState({ step: "checking" });
    try {
      const preview = await checkRestoreFile(file, follow);
      setState({ step: "confirming", preview });
    } catch (failure) {
      setError(toApiError(failure));
      setState({ step: "idle" });
    }
  };

  const restore = async (preview: RestorePreview, typed: string) => {
    await restoreFromFile(preview.token, typed, follow);
    setState({ step: "restored" });
  };

  return (
    <div className="backup-rows">
      <a className="backup-row" href={backupFileUrl} download>
        <span className="backup-row__text">
          <span className="backup-row__title">Back up to file</span>
          <span className="backup-row__hint">
            Save all your data to a file on this computer.
          </span>
        </span>
      </a>
      <button
        type="button"
        className="backup-row"
        disabled={state.step === "checking" || state.step === "confirming"}
        onClick={() => input.current?.click()}
      >
        <span className="backup-row__text">
          <span className="backup-row__title">Restore from file</span>
          <span className="backup-row__hint">
            {state.step === "checking"
              ? "Checking the file…"
              : "Replace all your data with a backup file."}
          </span>
        </span>
      </button>
      <input
        ref={input}
        type="file"
        accept=".json,application/json"
        hidden
        data-testid="restore-file"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          void choose(file);
        }}
      />
      {state.step === "confirming" && (
        <RestoreConfirmation
          preview={state.preview}
          onRestore={(typed) => restore(state.preview, typed)}
          onCancel={() => setState({ step: "idle" })}
        />
      )}
      {job && <JobProgress job={job} />}
      {state.step === "restored" && (
        <p className="backup-rows__done" role="status">
          Your data was restored from the file.
        </p>
      )}
      {error && (
        <p className="backup-rows__error" role="alert">
          {error.message}
        </p>
      )}
    </div>
  );
}
