import { useEffect, useId, useRef, useState } from "react";
import { toApiError } from "../../api/client";

/**
 * Asks before deleting a client with all its work: lists what goes with it
 * and waits for the confirmation word, typed exactly.
 */
export function DeleteClientDialog({
  name,
  counts,
  confirmationWord,
  onCancel,
  onDelete,
}: {
  /** The name as typed in the form. */
  name: string;
  /** "3 time entries", "1 invoice"; empty when the client has no work. */
  counts: readonly string[];
  /** What the user must type, exactly, as the server states it. */
  confirmationWord: string;
  onCancel: () => void;
  /** Deletes; a failure's message is shown in the dialog. */
  onDelete: (confirmation: string) => Promise<void>;
}) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const fieldRef = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const fieldId = useId();
  const [confirmation, setConfirmation] = useState("");
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | undefined>(undefined);

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    if (!dialog.open) dialog.showModal();
    fieldRef.current?.focus();
    return () => dialog.close();
  }, []);

  const remove = async () => {
    setDeleting(true);
    setError(undefined);
    try {
      await onDelete(confirmation);
    } catch (failure) {
      setError(toApiError(failure).message);
      setDeleting(false);
    }
  };

  return (
    <dialog
      ref={dialogRef}
      className="delete-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        if (!deleting) onCancel();
      }}
    >
      <h2 id={titleId} className="delete-dialog__title">
        Delete {name}?
      </h2>
      <p className="delete-dialog__text">
        This will permanently delete the client and{" "}
        <strong>all associated data</strong>:
      </p>
      <ul className="delete-dialog__counts">
        {counts.length === 0 ? (
          <li className="delete-dialog__none">
            No associated entries or invoices
          </li>
        ) : (
          counts.map((count) => <li key={count}>{count}</li>)
        )}
      </ul>
      <p className="delete-dialog__warning">This cannot be undone.</p>
      <label htmlFor={fieldId} className="delete-dialog__label">
        Type <code className="delete-dialog__word">{confirmationWord}</code> to
        confirm
      </label>
      <input
        ref={fieldRef}
        id={fieldId}
        className="field__control delete-dialog__field"
        value={confirmation}
        placeholder={confirmationWord}
        autoComplete="off"
        autoCapitalize="characters"
        spellCheck={false}
        disabled={deleting}
        onChange={(event) => setConfirmation(event.target.value)}
      />
      {error !== undefined && (
        <p className="delete-dialog__error" role="alert">
          {error}
        </p>
      )}
      <div className="delete-dialog__actions">
        <button
          type="button"
          className="button delete-dialog__cancel"
          disabled={deleting}
          onClick={onCancel}
        >
          Cancel
        </button>
        <button
          type="button"
          className="button delete-dialog__delete"
          disabled={confirmation !== confirmationWord || deleting}
          onClick={() => void remove()}
        >
          Delete Everything
        </button>
      </div>
    </dialog>
  );
}
