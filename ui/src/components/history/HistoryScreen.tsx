import type { ReactNode } from "react";
import type { ApiError } from "../../api/client";
import { Icon } from "../Icon";
import { ViewError } from "../ViewError";
import { FilterSelect } from "./FilterSelect";
import { HistoryHeader } from "./HistoryHeader";
import type { HistoryState } from "./useHistoryState";

interface HistoryScreenProps<Filters> {
  /** Added to the screen's own class, for what only this history shows. */
  className?: string;
  back: string;
  backLabel: string;
  title: string;
  panelId: string;
  state: HistoryState<Filters>;
  activeFilterCount: number;
  /** The filter fields, in the order shown. */
  filters: ReactNode;
  clearLabel: string;
  error: ApiError | undefined;
  /** Nothing until the first answer has come. */
  loaded: boolean;
  /** The count line, with anything the history shows beside it. */
  summary: ReactNode;
  isEmpty: boolean;
  empty: { icon: ReactNode; text: string };
  rows: ReactNode;
  /** The "show more" button's label, or null when every match is shown. */
  more: string | null;
}

/**
 * The frame every history screen shares: header with the filter toggle, the
 * filter panel with its clear button, the count, the rows or the empty
 * state, and the button that shows more.
 */
export function HistoryScreen<Filters>({
  className,
  back,
  backLabel,
  title,
  panelId,
  state,
  activeFilterCount,
  filters,
  clearLabel,
  error,
  loaded,
  summary,
  isEmpty,
  empty,
  rows,
  more,
}: HistoryScreenProps<Filters>) {
  return (
    <div
      className={["log-history-screen", className].filter(Boolean).join(" ")}
    >
      <HistoryHeader
        back={back}
        backLabel={backLabel}
        title={title}
        panelId={panelId}
        panelOpen={state.panelOpen}
        onTogglePanel={state.togglePanel}
        activeFilterCount={activeFilterCount}
      />

      {state.panelOpen && (
        <div id={panelId} className="log-filters">
          {filters}
          {activeFilterCount > 0 && (
            <button
              type="button"
              className="log-filters__clear"
              onClick={state.clearFilters}
            >
              <Icon name="close" size={14} strokeWidth={2} />
              {clearLabel}
            </button>
          )}
        </div>
      )}

      <ViewError error={error} />
      {loaded && (
        <>
          {summary}
          {isEmpty ? (
            <div className="log-history-empty">
              {empty.icon}
              <p className="log-history-empty__text">{empty.text}</p>
            </div>
          ) : (
            rows
          )}
          {more !== null && (
            <button
              type="button"
              className="log-history-more"
              onClick={state.showMore}
            >
              {more}
            </button>
          )}
        </>
      )}
    </div>
  );
}

/** The client filter: every client by name, after "All clients". */
export function ClientFilter({
  value,
  clients,
  onChange,
}: {
  value: string;
  clients: readonly { id: string; name: string }[] | undefined;
  onChange: (value: string) => void;
}) {
  return (
    <FilterSelect
      label="Client"
      className="log-filters__wide"
      value={value}
      options={[
        { value: "", label: "All clients" },
        ...(clients ?? []).map((client) => ({
          value: client.id,
          label: client.name,
        })),
      ]}
      onChange={onChange}
    />
  );
}
