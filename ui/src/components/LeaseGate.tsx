import type { ReactNode } from "react";
import { Icon } from "./Icon";
import type { LeaseGate as Gate } from "./useLeaseGate";
import "./LeaseGate.css";

/**
 * An editor's body behind its lease gate: the waiting, blocked or error
 * screen while the lease is not settled, otherwise the editor's form (which
 * disables its inputs while `gate.isReadOnly`). While a lost ticket is
 * replaced ("regaining") the form stays, with what was typed.
 */
export function LeaseGate({
  gate,
  children,
}: {
  gate: Gate;
  children: ReactNode;
}) {
  if (gate.status === "acquiring") {
    return (
      <div className="lease-gate lease-gate--waiting" role="status">
        <Icon name="loader" size={28} className="lease-gate__spinner" />
        <p className="lease-gate__waiting-text">
          Checking for edits on other devices…
        </p>
      </div>
    );
  }

  if (gate.status === "blocked" || gate.status === "error") {
    const blocked = gate.status === "blocked";
    return (
      <div
        className={`lease-gate lease-gate--${gate.status}`}
        role={blocked ? "status" : "alert"}
      >
        <Icon name="wifiOff" size={32} className="lease-gate__icon" />
        <p className="lease-gate__title">
          {blocked
            ? "Being edited on another device"
            : "Couldn't connect to Google Drive"}
        </p>
        <p className="lease-gate__text">
          {blocked
            ? "Another device is currently editing. Wait for it to finish, then retry."
            : gate.error}
        </p>
        <div className="lease-gate__actions">
          <button
            type="button"
            className="button button--primary lease-gate__retry"
            onClick={gate.retry}
          >
            Retry
          </button>
          <button
            type="button"
            className="lease-gate__view-only"
            onClick={gate.proceedViewOnly}
          >
            View only
          </button>
        </div>
      </div>
    );
  }

  return <>{children}</>;
}
