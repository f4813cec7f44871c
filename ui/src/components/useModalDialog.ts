import { useEffect, useRef } from "react";

/**
 * A ref for a `<dialog>` that opens as a modal when it mounts and closes when
 * it goes. A ref left unattached does nothing.
 */
export function useModalDialog() {
  const ref = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    if (!dialog.open) dialog.showModal();
    return () => dialog.close();
  }, []);
  return ref;
}
