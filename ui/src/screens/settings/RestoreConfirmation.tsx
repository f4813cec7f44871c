import { useState } from "react";
import type { RestorePreview } from "../../api/backups";

const confirmWord = "RESTORE";

/** What the chosen file holds, and the typed word that lets it replace the data. */
export function RestoreConfirmation({
  preview,
  restoring,
  onRestore,
  onCancel,
}: {
  preview: RestorePreview;
  restoring: boolean;
  onRestore: (typed: string) => void;
  onCancel: () => void;
}) {
  const [typed, setTyped] = useState("");
  return (
    <form
      className="restore-confirmation"
      aria-label="Restore from file"
      onSubmit={(event) => {
        event.preventDefault();
        if (typed === confirmWord) onRestore(typed);
      }}
    >
      <p className="restore-confirmation__holds">
        This file holds {preview.summary}.
      </p>
      <p className="restore-confirmation__warning">
        Restoring replaces all the data on this computer with the file’s. A
        safety copy of your current data is saved first.
      </p>
      <label className="restore-confirmation__label">
        Type {confirmWord} to confirm
        <input
          className="restore-confirmation__input"
          value={typed}
          autoComplete="off"
          spellCheck={false}
          disabled={restoring}
          onChange={(event) => setTyped(event.target.value)}
        />
      </label>
      <div className="restore-confirmation__actions">
        <button
          type="button"
          className="button"
          disabled={restoring}
          onClick={onCancel}
        >
          Cancel
        </button>
        <button
          type="submit"
          className="button restore-confirmation__restore"
          disabled={restoring || typed !== confirmWord}
        >
          {restoring ? "Restoring…" : "Restore"}
        </button>
      </div>
    </form>
  );
}
