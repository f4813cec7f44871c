import { useRef, useState } from "react";
import { type ApiError, toApiError } from "../../api/client";
import {
  backupFileUrl,
  checkRestoreFile,
  type RestorePreview,
  restoreFromFile,
} from "../../api/backups";
import { RestoreConfirmation } from "./RestoreConfirmation";
import "./BackupRows.css";

type RestoreState =
  | { step: "idle" }
  | { step: "checking" }
  | { step: "confirming"; preview: RestorePreview };

/**
 * The Data section's two rows for whole-store copies on this machine: "Back
 * up to file" saves the export document under a dated name; "Restore from
 * file" checks a chosen document, shows what it holds, asks for a typed
 * RESTORE and replaces the data (every open window then reloads).
 */
export function BackupRows() {
  const input = useRef<HTMLInputElement>(null);
  const [state, setState] = useState<RestoreState>({ step: "idle" });
  const [error, setError] = useState<ApiError>();

  const choose = async (file: File | undefined) => {
    if (!file) return;
    setError(undefined);
    setState({ step: "checking" });
    try {
      setState({ step: "confirming", preview: await checkRestoreFile(file) });
    } catch (failure) {
      setError(toApiError(failure));
      setState({ step: "idle" });
    }
  };

  const restore = async (preview: RestorePreview, typed: string) => {
    await restoreFromFile(preview.token, typed);
    // The server tells every window to reload; this one need not wait for it.
    window.location.reload();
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
        disabled={state.step !== "idle"}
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
      {error && (
        <p className="backup-rows__error" role="alert">
          {error.message}
        </p>
      )}
    </div>
  );
}
