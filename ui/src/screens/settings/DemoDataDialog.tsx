import { useId } from "react";
import { TypedConfirmDialog } from "../../components/TypedConfirmDialog";
import { Icon } from "../../components/Icon";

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
  const titleId = useId();
  return (
    <TypedConfirmDialog
      block="settings-dialog"
      labelledBy={titleId}
      tone="amber"
      word="DEMO"
      confirmLabel="Load Demo Data"
      busyLabel="Loading…"
      onConfirm={onLoad}
      onCancel={onCancel}
    >
      <div className="settings-dialog__head settings-dialog__head--amber">
        <Icon name="flask" size={22} />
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
    </TypedConfirmDialog>
  );
}
