import { useId, useState } from "react";
import { TypedConfirmDialog } from "../../components/TypedConfirmDialog";
import { useModalDialog } from "../../components/useModalDialog";
import { Icon } from "../../components/Icon";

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
  const titleId = useId();
  const [step, setStep] = useState<1 | 2>(1);

  if (step === 1)
    return (
      <ResetWarning
        titleId={titleId}
        onCancel={onCancel}
        onContinue={() => setStep(2)}
      />
    );
  return (
    <TypedConfirmDialog
      block="settings-dialog"
      labelledBy={titleId}
      tone="danger"
      word="RESET"
      confirmLabel="Erase Everything"
      busyLabel="Resetting…"
      onConfirm={onReset}
      onCancel={onCancel}
    >
      <div className="settings-dialog__head settings-dialog__head--danger">
        <h2 id={titleId} className="settings-dialog__title">
          Final Confirmation
        </h2>
      </div>
      <p className="settings-dialog__text">
        All data will be permanently erased. This cannot be undone.
      </p>
    </TypedConfirmDialog>
  );
}

/** The first step: what a reset erases and what it leaves alone. */
function ResetWarning({
  titleId,
  onCancel,
  onContinue,
}: {
  titleId: string;
  onCancel: () => void;
  onContinue: () => void;
}) {
  const dialogRef = useModalDialog();
  return (
    <dialog
      ref={dialogRef}
      className="settings-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        onCancel();
      }}
    >
      <div className="settings-dialog__head settings-dialog__head--danger">
        <Icon name="warning" size={22} />
        <h2 id={titleId} className="settings-dialog__title">
          Reset Database?
        </h2>
      </div>
      <p className="settings-dialog__text">
        This will <strong>permanently delete</strong> all data from this device:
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
          onClick={onContinue}
        >
          Continue
        </button>
      </div>
    </dialog>
  );
}
