import { useId, useState } from "react";
import { InvoiceLifecycleSheet } from "./InvoiceLifecycleSheet";

/**
 * "Date Paid": the day payment arrived, today to begin with. The server
 * checks it; a refused check comes back as `error`.
 */
export function InvoiceLifecyclePaidSheet({
  today,
  busy,
  error,
  onDateChange,
  onCancel,
  onConfirm,
}: {
  today: string;
  busy: boolean;
  error: string | undefined;
  onDateChange: () => void;
  onCancel: () => void;
  onConfirm: (date: string) => void;
}) {
  const [date, setDate] = useState(today);
  const titleId = useId();

  return (
    <InvoiceLifecycleSheet label="Date Paid" closeOnOutside onClose={onCancel}>
      <h2 id={titleId} className="invoice-sheet__title">
        Date Paid
      </h2>
      <p className="invoice-sheet__text">When was payment received?</p>
      <input
        type="date"
        className="field__control invoice-sheet__date"
        aria-labelledby={titleId}
        value={date}
        autoFocus
        onChange={(event) => {
          setDate(event.target.value);
          onDateChange();
        }}
      />
      {error !== undefined && (
        <p className="invoice-sheet__error" role="alert">
          {error}
        </p>
      )}
      <div className="invoice-sheet__actions">
        <button type="button" className="button" onClick={onCancel}>
          Cancel
        </button>
        <button
          type="button"
          className="button invoice-button--paid"
          disabled={date === "" || busy}
          onClick={() => onConfirm(date)}
        >
          Confirm Paid
        </button>
      </div>
    </InvoiceLifecycleSheet>
  );
}
