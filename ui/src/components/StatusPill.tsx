import type { StatusBadge } from "../api/log";
import "./StatusPill.css";

/** A status as a small pill, in its status's theme colours. */
export function StatusPill({ badge }: { badge: StatusBadge }) {
  return (
    <span className={`status-pill status-pill--${badge.status}`}>
      {badge.label}
    </span>
  );
}
