import type { StatusBadge } from "../../api/log";

/** An entry's status as a small pill, in the server's colours in both themes. */
export function StatusPill({ badge }: { badge: StatusBadge }) {
  return (
    <span
      className="status-pill"
      style={{ background: badge.background, color: badge.color }}
    >
      {badge.label}
    </span>
  );
}
