import { BackLink } from "../../components/BackLink";
import "../../components/history/HistoryScreen.css";

/** The back arrow to Settings, the title and how many events are loaded. */
export function AuditLogHeader({
  back,
  count,
}: {
  back: string;
  count: string | undefined;
}) {
  return (
    <header className="log-history-header">
      <BackLink to={back} label="Back to Settings" />
      <h1 className="log-history-header__title">Audit Log</h1>
      {count !== undefined && (
        <span className="audit-log__count" data-testid="audit-count">
          {count}
        </span>
      )}
    </header>
  );
}
