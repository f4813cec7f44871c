import { useRef, useState } from "react";
import { FormSection } from "../../components/FormSection";
import { Icon } from "../../components/Icon";

/**
 * The receipt photo: a button that opens the image picker when there is
 * none; otherwise its thumbnail, which opens full-screen, and a button that
 * removes it. `onPick` hands the chosen file on; the form shows the receipt
 * the server makes of it.
 */
export function ReceiptSection({
  receipt,
  processing,
  disabled,
  onPick,
  onRemove,
}: {
  /** The stored receipt's data URL, or "" for none. */
  receipt: string;
  processing: boolean;
  disabled: boolean;
  onPick: (file: File) => void;
  onRemove: () => void;
}) {
  const picker = useRef<HTMLInputElement>(null);
  const [fullScreen, setFullScreen] = useState(false);

  const remove = () => {
    // Picking the same file again must count as a new choice.
    if (picker.current) picker.current.value = "";
    onRemove();
  };

  return (
    <FormSection title="Receipt">
      <input
        ref={picker}
        type="file"
        accept="image/*"
        capture="environment"
        className="expense-receipt__picker"
        aria-label="Receipt photo"
        tabIndex={-1}
        onChange={(event) => {
          const file = event.target.files?.[0];
          // Cleared at once, so that picking the same file again (after a refusal) is a new choice.
          event.target.value = "";
          if (file) onPick(file);
        }}
      />
      {receipt === "" ? (
        <button
          type="button"
          className="expense-receipt__add"
          disabled={disabled || processing}
          onClick={() => picker.current?.click()}
        >
          <Icon name="camera" size={20} />
          {processing ? "Processing…" : "Add receipt photo"}
        </button>
      ) : (
        <div className="expense-receipt__thumbnail">
          <button
            type="button"
            className="expense-receipt__open"
            aria-label="Show receipt full-screen"
            onClick={() => setFullScreen(true)}
          >
            <img
              src={receipt}
              alt="Receipt"
              className="expense-receipt__image"
            />
          </button>
          {!disabled && (
            <button
              type="button"
              className="expense-receipt__remove"
              aria-label="Remove receipt"
              onClick={remove}
            >
              <Icon name="close" size={14} strokeWidth={2.25} />
            </button>
          )}
        </div>
      )}
      {fullScreen && receipt !== "" && (
        <div
          className="expense-receipt__full"
          role="dialog"
          aria-label="Receipt"
          onClick={() => setFullScreen(false)}
        >
          <img src={receipt} alt="Receipt, full-screen" />
        </div>
      )}
    </FormSection>
  );
}
