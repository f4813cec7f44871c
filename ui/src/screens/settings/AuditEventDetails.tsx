import type { AuditEventView } from "../../api/audit";

/** An open event: its headline box, its summary line and its "Technical" box, each only when it has entries. */
export function AuditEventDetails({ event }: { event: AuditEventView }) {
  return (
    <div className="audit-details">
      {event.headline.length > 0 && (
        <dl className="audit-details__box" data-group="headline">
          {event.headline.map(([key, value]) => (
            <div key={key} className="audit-details__row">
              <dt>{key}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      )}
      {event.summary.length > 0 && (
        <p className="audit-details__summary" data-group="summary">
          {event.summary.map(([key, value]) => (
            <span key={key} className="audit-details__pair">
              {key}: {value}
            </span>
          ))}
        </p>
      )}
      {event.technical.length > 0 && (
        <div
          className="audit-details__box audit-details__box--technical"
          data-group="technical"
        >
          <p className="audit-details__heading">Technical</p>
          <dl>
            {event.technical.map(([key, value]) => (
              <div key={key} className="audit-details__row">
                <dt>{key}</dt>
                <dd className="audit-details__mono">{value}</dd>
              </div>
            ))}
          </dl>
        </div>
      )}
    </div>
  );
}
