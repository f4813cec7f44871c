import { useEffect, useId, useRef, useState } from "react";
import { SettingsIcon } from "./SettingsIcon";

const word = "RESET";

/**
 * The two steps before erasing the store: what goes and what stays, then
 * "RESET" typed exactly. A failure leaves the second step open with its
 * button enabled again.
 */
export function ResetDialog({
  onCancel,
  onReset,
}: {
  onCancel: () => void;
  onReset: (confirmation: string) => Promise<void>;
}) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const fieldRef = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const fieldId = useId();
  const [step, setStep] = useState<1 | 2>(1);
  const [typed, setTyped] = useState("");
  const [erasing, setErasing] = useState(false);

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    if (!dialog.open) dialog.showModal();
    return () => dialog.close();
  }, []);
  useEffect(() => {
    if (step === 2) fieldRef.current?.focus();
  }, [step]);

  const erase = async () => {
    setErasing(true);
    try {
      await onReset(typed);
    } catch {
      setErasing(false);
    }
  };

  return (
    <dialog
      ref={dialogRef}
      className="settings-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        if (!erasing) onCancel();
      }}
    >
      {step === 1 ? (
        <>
          <div className="settings-dialog__head settings-dialog__head--danger">
            <SettingsIcon name="warning" size={22} />
            <h2 id={titleId} className="settings-dialog__title">
              Reset Database?
            </h2>
          </div>
          <p className="settings-dialog__text">
            This will <strong>permanently delete</strong> all data from this
            device:
          </p>
          <ul className="settings-dialog__list">
            <li>All clients</li>
            <li>All time entries</li>
            <li>All mileage entries</li>
            <li>All invoices</li>
            <li>Company profile and settings</li>
          </ul>
          <p className="settings-dialog__text">
            Google Drive backups and connections will <strong>not</strong> be
            affected.
          </p>
          <div className="settings-dialog__actions">
            <button
              type="button"
              className="button settings-dialog__cancel"
              onClick={onCancel}
            >
              Cancel
            </button>
            <button
              type="button"
              className="button settings-dialog__confirm settings-dialog__confirm--danger"
              onClick={() => {
                setTyped("");
                setStep(2);
              }}
            >
              Continue
            </button>
          </div>
        </>
      ) : (
        <>
          <div className="settings-dialog__head settings-dialog__head--danger">
            <h2 id={titleId} className="settings-dialog__title">
              Final Confirmation
            </h2>
          </div>
          <p className="settings-dialog__text">
            All data will be permanently erased. This cannot be undone.
          </p>
          <label htmlFor={fieldId} className="settings-dialog__label">
            Type{" "}
            <code className="settings-dialog__word settings-dialog__word--danger">
              {word}
            </code>{" "}
            to confirm
          </label>
          <input
            ref={fieldRef}
            id={fieldId}
            className="field__control settings-dialog__field"
            value={typed}
            placeholder={word}
            autoComplete="off"
            spellCheck={false}
            disabled={erasing}
            onChange={(event) => setTyped(event.target.value)}
          />
          <div className="settings-dialog__actions">
            <button
              type="button"
              className="button settings-dialog__cancel"
              disabled={erasing}
              onClick={() => {
                setTyped("");
                onCancel();
              }}
            >
              Cancel
            </button>
            <button
              type="button"
              className="button settings-dialog__confirm settings-dialog__confirm--danger"
              disabled={typed !== word || erasing}
              onClick={() => void erase()}
            >
              {erasing ? "Resetting…" : "Erase Everything"}
            </button>
          </div>
        </>
      )}
    </dialog>
  );
}
