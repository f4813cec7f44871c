import { useState } from "react";
import { toApiError } from "../api/client";
import { BrindleLogo } from "./BrindleLogo";
import "./StoreUnavailable.css";

/** Shown instead of the interface while the data store cannot be opened. */
export function StoreUnavailable({
  message,
  onRetry,
}: {
  message: string;
  onRetry: () => Promise<void>;
}) {
  const [shownMessage, setShownMessage] = useState(message);
  const [retrying, setRetrying] = useState(false);

  const retry = async () => {
    setRetrying(true);
    try {
      await onRetry();
    } catch (error) {
      setShownMessage(toApiError(error).message);
    } finally {
      setRetrying(false);
    }
  };

  return (
    <div className="store-unavailable">
      <div className="store-unavailable__card">
        <BrindleLogo className="store-unavailable__logo" />
        <h1 className="store-unavailable__title">
          Brindle cannot open your data
        </h1>
        <p className="store-unavailable__message" role="alert">
          {shownMessage}
        </p>
        <button
          type="button"
          className="button button--primary"
          onClick={() => void retry()}
          disabled={retrying}
        >
          {retrying ? "Trying again…" : "Try again"}
        </button>
      </div>
    </div>
  );
}
