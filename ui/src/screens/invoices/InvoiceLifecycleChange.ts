import { useState } from "react";
import { type ApiError, toApiError } from "../../api/client";

const failedToSync = "Failed to sync";

export interface InvoiceChange {
  /** True while a change runs: the busy strip shows and the moves are disabled. */
  busy: boolean;
  /** The amber banner's text: a refused lease, a failure, or "Failed to sync". */
  message: string | undefined;
  /**
   * Runs one change, clearing the banner first. Answers undefined when it
   * went through, else the failure. Failures of kind "invalid" are left to
   * the caller when `ownChecks` says so (the Date Paid sheet shows them);
   * any other goes to the banner.
   */
  run: (
    change: () => Promise<void>,
    ownChecks?: boolean,
  ) => Promise<ApiError | undefined>;
  setMessage: (message: string | undefined) => void;
}

/** The screen's side of a change under the edit lease, which the server takes and gives back. */
export function useInvoiceChange(): InvoiceChange {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | undefined>(undefined);

  const run = async (change: () => Promise<void>, ownChecks = false) => {
    setMessage(undefined);
    setBusy(true);
    try {
      await change();
      return undefined;
    } catch (failure) {
      const error = toApiError(failure);
      if (!(ownChecks && error.code === "invalid")) {
        setMessage(error.message || failedToSync);
      }
      return error;
    } finally {
      setBusy(false);
    }
  };

  return { busy, message, run, setMessage };
}
