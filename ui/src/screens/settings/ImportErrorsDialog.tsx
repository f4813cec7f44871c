import { useEffect, useId, useRef } from "react";
import { Icon } from "../../components/Icon";

/**
 * Every error of the checked file, over a darkened screen. A click outside
 * the dialog, the cross, Escape or "Close" closes it.
 */
export function ImportErrorsDialog({
  errors,
  errorCount,
  onClose,
}: {
  errors: readonly string[];
  errorCount: number;
  onClose: () => void;
}) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const titleId = useId();

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    if (!dialog.open) dialog.showModal();
    return () => dialog.close();
  }, []);

  const unsent = errorCount - errors.length;
  return (
    <dialog
      ref={dialogRef}
      className="import-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
      onClick={(event) => {
        // The dialog element itself is hit only on its backdrop.
        if (event.target === dialogRef.current) onClose();
      }}
    >
      <div className="import-dialog__body">
        <button
          type="button"
          className="icon-button import-dialog__close"
          aria-label="Close the list of errors"
          onClick={onClose}
        >
          <Icon name="close" size={18} />
        </button>
        <div className="import-dialog__icon">
          <Icon name="alert" size={24} />
        </div>
        <h2 id={titleId} className="import-dialog__title">
          Import failed
        </h2>
        <p className="import-dialog__text">
          No rows could be imported. Fix the issues below and try again.
        </p>
        <ul className="import-dialog__errors">
          {errors.map((error, index) => (
            <li key={index}>{error}</li>
          ))}
          {unsent > 0 && (
            <li className="import-errors__more">…and {unsent} more</li>
          )}
        </ul>
        <button
          type="button"
          className="button import-dialog__done"
          onClick={onClose}
        >
          Close
        </button>
      </div>
    </dialog>
  );
}
