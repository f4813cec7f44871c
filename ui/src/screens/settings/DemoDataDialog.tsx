import { useEffect, useId, useRef, useState } from "react";
import { SettingsIcon } from "./SettingsIcon";

const word = "DEMO";

/**
 * Asks before replacing everything with the demonstration business. The
 * button waits for "DEMO" typed exactly; a failure leaves the dialog open
 * with the button enabled again.
 */
export function DemoDataDialog({
  onCancel,
  onLoad,
}: {
  onCancel: () => void;
  onLoad: (confirmation: string) => Promise<void>;
}) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const fieldRef = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const fieldId = useId();
  const [typed, setTyped] = useState("");
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    if (!dialog.open) dialog.showModal();
    fieldRef.current?.focus();
    return () => dialog.close();
  }, []);

  const load = async () => {
    setLoading(true);
    try {
      await onLoad(typed);
    } catch {
      setLoading(false);
    }
  };

  return (
    <dialog
      ref={dialogRef}
      className="settings-dialog"
      aria-labelledby={titleId}
      onCancel={(event) => {
        event.preventDefault();
        if (!loading) onCancel();
      }}
    >
      <div className="settings-dialog__head settings-dialog__head--amber">
        <SettingsIcon name="flask" size={22} />
        <h2 id={titleId} className="settings-dialog__title">
          Load Demo Data?
        </h2>
      </div>
      <p className="settings-dialog__text">
        This will <strong>replace all existing data</strong> with sample demo
        data including:
      </p>
      <ul className="settings-dialog__list">
        <li>5 clients with realistic details</li>
        <li>Time and mileage entries spanning several months</li>
        <li>Invoices in various states (paid, sent, draft)</li>
        <li>A complete company profile</li>
      </ul>
      <p className="settings-dialog__warning settings-dialog__warning--amber">
        All current data will be lost.
      </p>
      <label htmlFor={fieldId} className="settings-dialog__label">
        Type{" "}
        <code className="settings-dialog__word settings-dialog__word--amber">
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
        disabled={loading}
        onChange={(event) => setTyped(event.target.value)}
      />
      <div className="settings-dialog__actions">
        <button
          type="button"
          className="button settings-dialog__cancel"
          disabled={loading}
          onClick={onCancel}
        >
          Cancel
        </button>
        <button
          type="button"
          className="button settings-dialog__confirm settings-dialog__confirm--amber"
          disabled={typed !== word || loading}
          onClick={() => void load()}
        >
          {loading ? "Loading…" : "Load Demo Data"}
        </button>
      </div>
    </dialog>
  );
}
