import type { AuditEventView } from "../../api/audit";
import { Icon } from "../../components/Icon";
import { AuditEventDetails } from "./AuditEventDetails";

function hasDetails(event: AuditEventView): boolean {
  return (
    event.headline.length > 0 ||
    event.summary.length > 0 ||
    event.technical.length > 0
  );
}

/**
 * One event on the timeline: its dot, label, pills, description and time.
 * A row with details opens to show them; one without has no chevron.
 */
export function AuditEventRow({
  event,
  open,
  onToggle,
}: {
  event: AuditEventView;
  open: boolean;
  onToggle: () => void;
}) {
  const openable = hasDetails(event);
  const content = (
    <>
      <span className="audit-event__lines">
        <span className="audit-event__first">
          <span className="audit-event__label">{event.label}</span>
          {event.backup !== undefined && (
            <span className="audit-event__backup">{event.backup}</span>
          )}
          {event.provenanceChanged && (
            <span className="audit-pill audit-pill--provenance">
              provenance changed
            </span>
          )}
          <span
            className={`audit-pill ${event.actor === "user" ? "audit-pill--user" : "audit-pill--other"}`}
          >
            {event.actor}
          </span>
        </span>
        {event.description !== undefined && (
          <span className="audit-event__description">{event.description}</span>
        )}
        <span className="audit-event__time">{event.time}</span>
      </span>
      {openable && (
        <span className={`audit-event__chevron${open ? " is-open" : ""}`}>
          <Icon name="chevronRight" size={16} />
        </span>
      )}
    </>
  );

  return (
    <li className="audit-event" data-tone={event.tone}>
      <span className={`audit-dot audit-dot--${event.tone}`} aria-hidden />
      {openable ? (
        <button
          type="button"
          className="audit-event__summary"
          aria-expanded={open}
          onClick={onToggle}
        >
          {content}
        </button>
      ) : (
        <div className="audit-event__summary">{content}</div>
      )}
      {open && openable && <AuditEventDetails event={event} />}
    </li>
  );
}
