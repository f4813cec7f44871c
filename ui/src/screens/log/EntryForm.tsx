import {
  type FormEvent,
  type ReactNode,
  useEffect,
  useId,
  useRef,
  useState,
} from "react";
import { type ApiError, toApiError } from "../../api/client";
import {
  type EntryFields,
  type EntryFormView,
  checkEntryDeletion,
  createEntry,
  deleteEntry,
  entryTables,
  getEntryForm,
  getNewEntryForm,
  updateEntry,
} from "../../api/entries";
import type { EntryKind } from "../../api/log";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { LeaseGate } from "../../components/LeaseGate";
import { Link } from "../../components/Link";
import { useLeaseGate } from "../../components/useLeaseGate";
import { ViewError } from "../../components/ViewError";
import { useNavigate, useRoute } from "../../frame/navigation";
import {
  withClient,
  withDescriptionFilled,
  withTicked,
} from "./entryFormEdits";
import "./EntryForm.css";

const logPath = "/log";

const deleteQuestion = "Delete this entry? This cannot be undone.";

function isNotFound(error: ApiError | undefined): boolean {
  return error?.code === "not_found";
}

function entryKind(text: string | null | undefined): EntryKind | undefined {
  return text === "time" || text === "mileage" ? text : undefined;
}

/** Which form the route asks for; `key` names it, so a new route starts afresh. */
interface Target {
  key: string;
  kind: EntryKind | undefined;
  /** Undefined for a new entry. */
  id: string | undefined;
  load: () => Promise<EntryFormView>;
}

function useTarget(): Target {
  const { params, query } = useRoute();
  if (params.id === undefined) {
    const kind = query.get("type") === "mileage" ? "mileage" : "time";
    const date = query.get("date") ?? undefined;
    return {
      key: `new\n${kind}\n${date ?? ""}`,
      kind,
      id: undefined,
      load: () => getNewEntryForm(kind, date),
    };
  }
  const id = params.id;
  const kind = entryKind(params.type);
  return {
    key: `edit\n${params.type ?? ""}\n${id}`,
    kind,
    id,
    load: () =>
      kind === undefined
        ? Promise.reject(new Error("unknown entry type"))
        : getEntryForm(kind, id),
  };
}

/** One labelled row of the entry card: the label on the left, the controls filling the rest. */
function EntryRow({
  label,
  children,
}: {
  label: string;
  children: (id: string) => ReactNode;
}) {
  const id = useId();
  return (
    <div className="entry-row-field">
      <label htmlFor={id} className="entry-row-field__label">
        {label}
      </label>
      {children(id)}
    </div>
  );
}

/**
 * Logs time or mileage (/log/new?type=…&date=…) or edits an entry
 * (/log/:type/:id/edit) behind the edit lease. A billed entry opens locked.
 * The form keeps the texts as typed; the server checks them, copies the rate
 * and the charges from the client and writes the record.
 */
export function EntryForm() {
  const navigate = useNavigate();
  const target = useTarget();
  const live = useLiveView(
    () => target.load().then((view) => ({ key: target.key, view })),
    entryTables,
    { query: target.key },
  );
  // A route of an unknown kind names no entry at all.
  const missing =
    (target.id !== undefined && target.kind === undefined) ||
    isNotFound(live.error);
  const view = live.data?.key === target.key ? live.data.view : undefined;

  const [edits, setEdits] = useState<
    { key: string; fields: EntryFields } | undefined
  >(undefined);
  const fields = edits?.key === target.key ? edits.fields : view?.form;
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | undefined>(undefined);
  const errorRef = useRef<HTMLParagraphElement>(null);

  const billed = view?.billed ?? null;
  const gate = useLeaseGate(view === undefined ? undefined : billed === null);
  const locked = billed !== null || gate.isReadOnly;
  const isNew = target.id === undefined;

  useEffect(() => {
    if (missing) navigate(logPath, { replace: true });
  }, [missing, navigate]);

  useEffect(() => {
    if (error !== undefined) {
      errorRef.current?.scrollIntoView({ block: "nearest" });
    }
  }, [error]);

  const change = (next: EntryFields) =>
    setEdits({ key: target.key, fields: next });

  // An entry deleted elsewhere while open is gone for good: back to the log.
  const failed = (failure: unknown) => {
    const apiError = toApiError(failure);
    if (isNotFound(apiError)) {
      navigate(logPath, { replace: true });
      return;
    }
    setError(apiError.message);
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!view || !fields || !target.kind || saving || locked) return;
    setSaving(true);
    setError(undefined);
    try {
      if (target.id === undefined) await createEntry(target.kind, fields);
      else await updateEntry(target.kind, target.id, fields);
    } catch (failure) {
      setSaving(false);
      failed(failure);
      return;
    }
    gate.release();
    navigate(logPath);
  };

  const remove = async () => {
    if (!fields || !target.kind || target.id === undefined || deleting) return;
    setDeleting(true);
    setError(undefined);
    try {
      await checkEntryDeletion(target.kind, target.id, fields.date);
      if (!window.confirm(deleteQuestion)) {
        setDeleting(false);
        return;
      }
      await deleteEntry(target.kind, target.id, fields.date);
    } catch (failure) {
      setDeleting(false);
      failed(failure);
      return;
    }
    gate.release();
    navigate(logPath);
  };

  const client = view?.clients.find((option) => option.id === fields?.clientId);
  const isTime = view?.kind === "time";

  return (
    <div className="entry-form-screen">
      <header className="entry-form-header">
        <Link to={logPath} className="icon-button" aria-label="Back to Log">
          <Icon name="arrowLeft" size={20} />
        </Link>
        {view ? (
          <h1 className="entry-form-header__title">{view.title}</h1>
        ) : (
          <span className="entry-form-header__title" aria-hidden="true">
            {"\u00a0"}
          </span>
        )}
        {!isNew && view && billed === null && !gate.isReadOnly && (
          <button
            type="button"
            className="icon-button entry-form-header__delete"
            aria-label="Delete entry"
            disabled={deleting}
            onClick={() => void remove()}
          >
            <Icon name="trash" size={20} />
          </button>
        )}
      </header>

      {!view || !fields ? (
        !missing && <ViewError error={live.error} />
      ) : (
        <LeaseGate gate={gate}>
          <form className="entry-form" noValidate onSubmit={save}>
            {billed && (
              <div className="entry-billed" role="status">
                <p className="entry-billed__text">{billed.notice}</p>
                <button
                  type="button"
                  className="entry-billed__link"
                  onClick={() =>
                    navigate(
                      `/invoices/${encodeURIComponent(billed.invoiceId)}`,
                    )
                  }
                >
                  View invoice
                </button>
              </div>
            )}
            {error !== undefined && (
              <p ref={errorRef} className="view-error" role="alert">
                {error}
              </p>
            )}
            <fieldset className="entry-form__fields" disabled={locked}>
              <div className="entry-card">
                <EntryRow label="Date">
                  {(id) => (
                    <input
                      id={id}
                      type="date"
                      className="entry-input"
                      value={fields.date}
                      onChange={(event) =>
                        change({ ...fields, date: event.target.value })
                      }
                    />
                  )}
                </EntryRow>
                <EntryRow label="Client *">
                  {(id) => (
                    <select
                      id={id}
                      className="entry-input entry-select"
                      value={fields.clientId}
                      onChange={(event) =>
                        change(withClient(fields, event.target.value, view))
                      }
                    >
                      <option value="">Select client…</option>
                      {view.clients.map((option) => (
                        <option key={option.id} value={option.id}>
                          {option.name}
                        </option>
                      ))}
                    </select>
                  )}
                </EntryRow>
                {isTime && client && client.rates.length > 1 && (
                  <EntryRow label="Rate *">
                    {(id) => (
                      <select
                        id={id}
                        className="entry-input entry-select"
                        value={fields.rateId}
                        onChange={(event) =>
                          change({ ...fields, rateId: event.target.value })
                        }
                      >
                        {client.rates.map((rate) => (
                          <option key={rate.id} value={rate.id}>
                            {rate.label}
                          </option>
                        ))}
                      </select>
                    )}
                  </EntryRow>
                )}
                <EntryRow label="Description *">
                  {(id) => (
                    <input
                      id={id}
                      className="entry-input"
                      value={fields.description}
                      placeholder="What did you do?"
                      onChange={(event) =>
                        change({ ...fields, description: event.target.value })
                      }
                      onBlur={() => change(withDescriptionFilled(fields, view))}
                    />
                  )}
                </EntryRow>
                {isTime ? (
                  <EntryRow label="Duration *">
                    {(id) => (
                      <span className="entry-amounts">
                        <input
                          id={id}
                          type="number"
                          inputMode="numeric"
                          min={0}
                          step={1}
                          aria-label="Hours"
                          className="entry-number"
                          value={fields.hours}
                          placeholder="0"
                          onChange={(event) =>
                            change({ ...fields, hours: event.target.value })
                          }
                        />
                        <span className="entry-unit">h</span>
                        <input
                          type="number"
                          inputMode="numeric"
                          min={0}
                          max={59}
                          step={1}
                          aria-label="Minutes"
                          className="entry-number"
                          value={fields.minutes}
                          placeholder="0"
                          onChange={(event) =>
                            change({ ...fields, minutes: event.target.value })
                          }
                        />
                        <span className="entry-unit">min</span>
                      </span>
                    )}
                  </EntryRow>
                ) : (
                  <EntryRow label="Miles *">
                    {(id) => (
                      <span className="entry-amounts">
                        <input
                          id={id}
                          type="number"
                          inputMode="numeric"
                          min={0}
                          step={1}
                          className="entry-number"
                          value={fields.miles}
                          placeholder="0"
                          onChange={(event) =>
                            change({ ...fields, miles: event.target.value })
                          }
                        />
                        <span className="entry-unit">mi</span>
                      </span>
                    )}
                  </EntryRow>
                )}
              </div>

              {isTime && client && client.items.length > 0 && (
                <EntrySection title="Additional charges">
                  <ul className="entry-card entry-charges">
                    {client.items.map((item) => (
                      <li key={item.id}>
                        <label className="entry-charge">
                          <input
                            type="checkbox"
                            className="entry-charge__box"
                            checked={fields.ticked.includes(item.id)}
                            onChange={(event) =>
                              change(
                                withTicked(
                                  fields,
                                  item.id,
                                  event.target.checked,
                                ),
                              )
                            }
                          />
                          <span className="entry-charge__description">
                            {item.description}
                          </span>
                          <span className="entry-charge__amount">
                            {item.amount}
                          </span>
                        </label>
                      </li>
                    ))}
                  </ul>
                </EntrySection>
              )}

              <EntrySection title="Notes">
                <div className="entry-card">
                  <textarea
                    className="entry-notes"
                    aria-label="Notes"
                    rows={3}
                    value={fields.notes}
                    placeholder="Optional notes (not shown on invoices)…"
                    onChange={(event) =>
                      change({ ...fields, notes: event.target.value })
                    }
                  />
                </div>
              </EntrySection>
            </fieldset>
            {!locked && (
              <div className="entry-form__bar">
                <button
                  type="submit"
                  className="button button--primary entry-form__save"
                  disabled={saving}
                >
                  {saving ? "Saving…" : view.saveLabel}
                </button>
              </div>
            )}
          </form>
        </LeaseGate>
      )}
    </div>
  );
}

/** A captioned part of the entry form below the main card. */
function EntrySection({
  title,
  children,
}: {
  title: string;
  children: ReactNode;
}) {
  const id = useId();
  return (
    <section className="entry-section" aria-labelledby={id}>
      <h2 id={id} className="entry-section__title">
        {title}
      </h2>
      {children}
    </section>
  );
}
