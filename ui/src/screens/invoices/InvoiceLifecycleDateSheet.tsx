import { useId, useState } from "react";
import { InvoiceLifecycleSheet } from "./InvoiceLifecycleSheet";

/** The two sheets that ask for a day: "Date Sent" and "Date Paid". */
export type DateSheetKind = "sent" | "paid";

const texts: Record<
  DateSheetKind,
  { title: string; question: string; confirm: string; className: string }
> = {
  sent: {
    title: "Date Sent",
    question: "When was the invoice sent?",
    confirm: "Confirm Sent",
    className: "invoice-button--sent",
  },
  paid: {
    title: "Date Paid",
    question: "When was payment received?",
    confirm: "Confirm Paid",
    className: "invoice-button--paid",
  },
};

/**
 * The day an invoice was sent or paid, today to begin with. The server checks
 * it; a refused check comes back as `error`.
 */
export function InvoiceLifecycleDateSheet({
  kind,
  today,
  busy,
  error,
  onDateChange,
  onCancel,
  onConfirm,
}: {
  kind: DateSheetKind;
  today: string;
  busy: boolean;
  error: string | undefined;
  onDateChange: () => void;
  onCancel: () => void;
  onConfirm: (date: string) => void;
}) {
  const [date, setDate] = useState(today);
  const titleId = useId();
  const text = texts[kind];

  return (
    <InvoiceLifecycleSheet label={text.title} closeOnOutside onClose={onCancel}>
      <h2 id={titleId} className="invoice-sheet__title">
        {text.title}
      </h2>
      <p className="invoice-sheet__text">{text.question}</p>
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
          className={`button ${text.className}`}
          disabled={date === "" || busy}
          onClick={() => onConfirm(date)}
        >
          {text.confirm}
        </button>
      </div>
    </InvoiceLifecycleSheet>
  );
}
