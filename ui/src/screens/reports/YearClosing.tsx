import { useState } from "react";
import { closeYear, reopenYear, type Sa103Figures } from "../../api/reports";
import { Icon } from "../../components/Icon";

/**
 * Closing an ended year (no confirmation) and reopening a closed one after
 * typing its label. The confirmation is open while its text is not empty:
 * "Reopen year" puts in a single blank, which the comparison ignores.
 */
export function YearClosing({
  closing,
  closed,
  label,
  reopenText,
  onReopenText,
}: {
  closing: Sa103Figures["closing"];
  closed: boolean;
  label: string;
  reopenText: string;
  onReopenText: (text: string) => void;
}) {
  const [busy, setBusy] = useState(false);

  const close = async () => {
    setBusy(true);
    try {
      await closeYear(label);
    } catch {
      // A failed write leaves the year open; the button simply comes back.
    } finally {
      setBusy(false);
    }
  };

  const reopen = async () => {
    setBusy(true);
    try {
      await reopenYear(label, reopenText);
      onReopenText("");
    } catch {
      // The year stays closed and the confirmation open.
    } finally {
      setBusy(false);
    }
  };

  if (!closed) {
    return (
      <div className="year-closing">
        <button
          type="button"
          className="year-closing__close"
          disabled={busy || !closing.canClose}
          onClick={() => void close()}
        >
          <Icon name="lock" size={16} />
          {busy ? "Closing…" : closing.closeLabel}
        </button>
        {closing.endsLine !== null && (
          <p className="year-closing__ends">{closing.endsLine}</p>
        )}
      </div>
    );
  }

  if (reopenText === "") {
    return (
      <div className="year-closing">
        <button
          type="button"
          className="year-closing__reopen"
          onClick={() => onReopenText(" ")}
        >
          <Icon name="unlock" size={16} />
          {closing.reopenLabel}
        </button>
      </div>
    );
  }

  return (
    <div className="year-closing">
      <div className="report-notice">
        <p>
          <strong>Are you sure you want to reopen {label}?</strong> This will
          unlock all entries in this year for editing. The snapshot will be
          discarded. You can close the year again later to take a new snapshot.
        </p>
      </div>
      <label className="year-closing__prompt">
        <span>
          Type <strong>{label}</strong> to confirm:
        </span>
        <input
          className="year-closing__input"
          value={reopenText}
          placeholder={label}
          autoFocus
          onChange={(event) => onReopenText(event.target.value)}
        />
      </label>
      <div className="year-closing__buttons">
        <button
          type="button"
          className="year-closing__cancel"
          onClick={() => onReopenText("")}
        >
          Cancel
        </button>
        <button
          type="button"
          className="year-closing__confirm"
          disabled={busy || reopenText.trim() !== label}
          onClick={() => void reopen()}
        >
          <Icon name="unlock" size={16} />
          Reopen
        </button>
      </div>
    </div>
  );
}
