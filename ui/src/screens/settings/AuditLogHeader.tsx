import { BackLink } from "../../components/BackLink";

/** The back arrow to Settings, the title and how many events are loaded. */
export function AuditLogHeader({
  back,
  count,
}: {
  back: string;
  count: string | undefined;
}) {
  return (
    <header className="audit-log__header">
      <BackLink to={back} label="Back to Settings" />
      <h1 className="audit-log__title">Audit Log</h1>
      {count !== undefined && (
        <span className="audit-log__count" data-testid="audit-count">
          {count}
        </span>
      )}
    </header>
  );
}
