import { InvoiceLifecycleSheet } from "./InvoiceLifecycleSheet";
import { InvoiceScreenIcon } from "./InvoiceScreenIcon";

/** Asks before a void or a deletion; a tap outside leaves it open. */
export function InvoiceLifecycleConfirmSheet({
  text,
  onCancel,
  onConfirm,
}: {
  text: string;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  return (
    <InvoiceLifecycleSheet
      label="Confirm"
      closeOnOutside={false}
      onClose={onCancel}
    >
      <div className="invoice-sheet__question">
        <span className="invoice-sheet__warning">
          <InvoiceScreenIcon name="warning" size={22} />
        </span>
        <p className="invoice-sheet__text">{text}</p>
      </div>
      <div className="invoice-sheet__actions">
        <button type="button" className="button" onClick={onCancel}>
          Cancel
        </button>
        <button
          type="button"
          className="button invoice-button--danger"
          onClick={onConfirm}
        >
          Confirm
        </button>
      </div>
    </InvoiceLifecycleSheet>
  );
}
