import { type RefObject, useEffect, useRef, useState } from "react";
import { toApiError } from "../api/client";
import { useNavigate } from "../frame/navigation";

export interface FormFailure {
  /** The message shown above the form, if any. */
  error: string | undefined;
  setError: (error: string | undefined) => void;
  /** Goes on the shown message; it is scrolled into view when it changes. */
  errorRef: RefObject<HTMLParagraphElement | null>;
  /** Handles a failed request: a record deleted elsewhere returns to `returnPath`, anything else shows its message. */
  failed: (failure: unknown) => void;
}

/**
 * The failure handling of an editor form. A record deleted elsewhere while
 * open is gone for good, so a not-found failure goes back (replacing the
 * history entry) to `returnPath`.
 */
export function useFormFailure(returnPath: string): FormFailure {
  const navigate = useNavigate();
  const [error, setError] = useState<string | undefined>(undefined);
  const errorRef = useRef<HTMLParagraphElement>(null);

  useEffect(() => {
    if (error !== undefined) {
      errorRef.current?.scrollIntoView({ block: "nearest" });
    }
  }, [error]);

  const failed = (failure: unknown) => {
    const apiError = toApiError(failure);
    if (apiError.code === "not_found") {
      navigate(returnPath, { replace: true });
      return;
    }
    setError(apiError.message);
  };

  return { error, setError, errorRef, failed };
}
