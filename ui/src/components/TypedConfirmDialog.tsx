import { type ReactNode, useEffect, useId, useRef, useState } from "react";
import { toApiError } from "../api/client";
import { useModalDialog } from "./useModalDialog";

/**
 * The question before a step that cannot be undone: the caller's own
 * explanation, then a field where the user types `word` exactly, Cancel and
 * the confirming button. While `onConfirm` runs, everything is disabled and
 * the button reads `busyLabel`; when it fails, its message shows above the
 * buttons and they are enabled again.
 *
 * Given `labelledBy` (the id of the caller's title) it is a modal dialog that
 * Escape cancels; given `name` it is a form in the page, which Enter submits.
 * Its parts take their classes from `block` (`block__label`, `block__field`,
 * `block__confirm--tone`, …), which the caller's style sheet draws.
 */
export function TypedConfirmDialog({
  word,
  confirmLabel,
  busyLabel,
  tone,
  block,
  labelledBy,
  name,
  onConfirm,
  onCancel,
  children,
}: {
  word: string;
  confirmLabel: string;
  busyLabel: string;
  tone: "amber" | "danger";
  block: string;
  onConfirm: (typed: string) => Promise<void>;
  onCancel: () => void;
  children: ReactNode;
} & (
  { labelledBy: string; name?: never } | { name: string; labelledBy?: never }
)) {
  const dialogRef = useModalDialog();
  const fieldRef = useRef<HTMLInputElement>(null);
  const fieldId = useId();
  const [typed, setTyped] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string>();
  const modal = labelledBy !== undefined;
  const ready = typed === word && !busy;

  useEffect(() => {
    if (modal) fieldRef.current?.focus();
  }, [modal]);

  const confirm = async () => {
    setError(undefined);
    setBusy(true);
    try {
      await onConfirm(typed);
    } catch (failure) {
      setError(toApiError(failure).message);
      setBusy(false);
    }
  };

  const body = (
    <>
      {children}
      <div className={`${block}__entry`}>
        <label htmlFor={fieldId} className={`${block}__label`}>
          Type{" "}
          <code className={`${block}__word ${block}__word--${tone}`}>
            {word}
          </code>{" "}
          to confirm
        </label>
        <input
          ref={fieldRef}
          id={fieldId}
          className={`field__control ${block}__field`}
          value={typed}
          placeholder={modal ? word : undefined}
          autoComplete="off"
          spellCheck={false}
          disabled={busy}
          onChange={(event) => setTyped(event.target.value)}
        />
      </div>
      {error && (
        <p className={`${block}__error`} role="alert">
          {error}
        </p>
      )}
      <div className={`${block}__actions`}>
        <button
          type="button"
          className={`button ${block}__cancel`}
          disabled={busy}
          onClick={onCancel}
        >
          Cancel
        </button>
        <button
          type="button"
          className={`button ${block}__confirm ${block}__confirm--${tone}`}
          disabled={!ready}
          onClick={() => void confirm()}
        >
          {busy ? busyLabel : confirmLabel}
        </button>
      </div>
    </>
  );

  return modal ? (
    <dialog
      ref={dialogRef}
      className={block}
      aria-labelledby={labelledBy}
      onCancel={(event) => {
        event.preventDefault();
        if (!busy) onCancel();
      }}
    >
      {body}
    </dialog>
  ) : (
    <form
      className={block}
      aria-label={name}
      onSubmit={(event) => {
        event.preventDefault();
        if (ready) void confirm();
      }}
    >
      {body}
    </form>
  );
}
