import type { RestorePreview } from "../../api/backups";
import { TypedConfirmDialog } from "../../components/TypedConfirmDialog";

/** What the chosen file holds, and the typed word that lets it replace the data. */
export function RestoreConfirmation({
  preview,
  onRestore,
  onCancel,
}: {
  preview: RestorePreview;
  onRestore: (typed: string) => Promise<void>;
  onCancel: () => void;
}) {
  return (
    <TypedConfirmDialog
      block="restore-confirmation"
      name="Restore from file"
      tone="danger"
      word="RESTORE"
      confirmLabel="Restore"
      busyLabel="Restoring…"
      onConfirm={onRestore}
      onCancel={onCancel}
    >
      <p className="restore-confirmation__holds">
        This file holds {preview.summary}.
      </p>
      <p className="restore-confirmation__warning">
        Restoring replaces all the data on this computer with the file’s. A
        safety copy of your current data is saved first.
      </p>
    </TypedConfirmDialog>
  );
}
