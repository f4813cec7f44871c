import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";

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
      <Link to={back} className="icon-button" aria-label="Back to Settings">
        <Icon name="arrowLeft" size={20} />
      </Link>
      <h1 className="audit-log__title">Audit Log</h1>
      {count !== undefined && (
        <span className="audit-log__count" data-testid="audit-count">
          {count}
        </span>
      )}
    </header>
  );
}
