import { type ReactNode, useEffect, useRef } from "react";

/**
 * A bottom sheet over the screen, modal while open. Escape always closes it;
 * a tap on the backdrop closes it only when `closeOnOutside` is set.
 */
export function InvoiceLifecycleSheet({
  label,
  closeOnOutside,
  onClose,
  children,
}: {
  label: string;
  closeOnOutside: boolean;
  onClose: () => void;
  children: ReactNode;
}) {
  const dialogRef = useRef<HTMLDialogElement>(null);

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    if (!dialog.open) dialog.showModal();
    return () => dialog.close();
  }, []);

  return (
    <dialog
      ref={dialogRef}
      className="invoice-sheet"
      aria-label={label}
      onCancel={(event) => {
        event.preventDefault();
        onClose();
      }}
      onClick={(event) => {
        // The dialog element itself is hit only on its backdrop.
        if (closeOnOutside && event.target === dialogRef.current) onClose();
      }}
    >
      <div className="invoice-sheet__body">{children}</div>
    </dialog>
  );
}
