import { useCallback, useEffect, useState } from "react";
import { type ApiError, toApiError } from "../../api/client";
import { type AuditEventView, getAuditPage } from "../../api/audit";
import { ViewError } from "../../components/ViewError";
import { paths } from "../../frame/paths";
import { AuditEventRow } from "./AuditEventRow";
import { AuditLogHeader } from "./AuditLogHeader";
import "./AuditLog.css";

interface Loaded {
  events: AuditEventView[];
  more: boolean;
}

/**
 * The operations that copied the whole store, newest first, 50 at a time.
 * Read once on opening and on "Load more"; it does not follow new events.
 */
export function AuditLogScreen() {
  const [loaded, setLoaded] = useState<Loaded>();
  const [loadingMore, setLoadingMore] = useState(false);
  const [error, setError] = useState<ApiError>();
  const [openId, setOpenId] = useState<number>();

  useEffect(() => {
    let current = true;
    getAuditPage(0).then(
      (page) => current && setLoaded(page),
      (failure: unknown) => current && setError(toApiError(failure)),
    );
    return () => {
      current = false;
    };
  }, []);

  const loadMore = useCallback(async () => {
    if (!loaded) return;
    setLoadingMore(true);
    setError(undefined);
    try {
      const page = await getAuditPage(loaded.events.length);
      setLoaded({
        events: [...loaded.events, ...page.events],
        more: page.more,
      });
    } catch (failure) {
      setError(toApiError(failure));
    } finally {
      setLoadingMore(false);
    }
  }, [loaded]);

  const toggle = (id: number) =>
    setOpenId((open) => (open === id ? undefined : id));

  return (
    <div className="log-history-screen">
      <AuditLogHeader
        back={paths.settings()}
        count={
          loaded
            ? `${loaded.events.length}${loaded.more ? "+" : ""} events`
            : undefined
        }
      />
      <ViewError error={error} />
      {!loaded && !error && <p className="audit-log__state">Loading…</p>}
      {loaded?.events.length === 0 && (
        <p className="audit-log__state">No audit events recorded yet.</p>
      )}
      {loaded && loaded.events.length > 0 && (
        <ol className="audit-timeline">
          {loaded.events.map((event) => (
            <AuditEventRow
              key={event.id}
              event={event}
              open={openId === event.id}
              onToggle={() => toggle(event.id)}
            />
          ))}
        </ol>
      )}
      {loaded?.more && (
        <button
          type="button"
          className="audit-log__more"
          disabled={loadingMore}
          onClick={() => void loadMore()}
        >
          {loadingMore ? "Loading…" : "Load more"}
        </button>
      )}
    </div>
  );
}
