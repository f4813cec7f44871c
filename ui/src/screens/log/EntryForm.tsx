import { type FormEvent, useEffect, useState } from "react";
import type { ApiError } from "../../api/client";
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
import { FormRow } from "../../components/FormRow";
import { FormSection } from "../../components/FormSection";
import { Icon } from "../../components/Icon";
import { LeaseGate } from "../../components/LeaseGate";
import { Link } from "../../components/Link";
import { useFormFailure } from "../../components/useFormFailure";
import { useLeaseGate } from "../../components/useLeaseGate";
import { ViewError } from "../../components/ViewError";
import { useNavigate, useRoute } from "../../frame/navigation";
import {
  withClient,
  withDescriptionFilled,
  withTicked,
} from "./entryFormEdits";
import { WholeNumberInput } from "./WholeNumberInput";
import "../../components/Form.css";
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
  // An entry deleted elsewhere while open is gone for good: back to the log.
  const { error, setError, errorRef, failed } = useFormFailure(logPath);

  const billed = view?.billed ?? null;
  const gate = useLeaseGate(view === undefined ? undefined : billed === null);
  const locked = billed !== null || gate.isReadOnly;
  const isNew = target.id === undefined;

  useEffect(() => {
    if (missing) navigate(logPath, { replace: true });
  }, [missing, navigate]);

  const change = (next: EntryFields) =>
    setEdits({ key: target.key, fields: next });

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
    <div className="form-screen entry-form-screen">
      <header className="form-header">
        <Link to={logPath} className="icon-button" aria-label="Back to Log">
          <Icon name="arrowLeft" size={20} />
        </Link>
        {view ? (
          <h1 className="form-header__title">{view.title}</h1>
        ) : (
          <span className="form-header__title" aria-hidden="true">
            {"\u00a0"}
          </span>
        )}
        {!isNew && view && billed === null && !gate.isReadOnly && (
          <button
            type="button"
            className="icon-button form-header__delete"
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
          <form className="form entry-form" noValidate onSubmit={save}>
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
            <fieldset
              className="form__fields entry-form__fields"
              disabled={locked}
            >
              <div className="form-card">
                <FormRow label="Date">
                  {(id) => (
                    <input
                      id={id}
                      type="date"
                      className="form-input"
                      value={fields.date}
                      onChange={(event) =>
                        change({ ...fields, date: event.target.value })
                      }
                    />
                  )}
                </FormRow>
                <FormRow label="Client *">
                  {(id) => (
                    <select
                      id={id}
                      className="form-input form-select"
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
                </FormRow>
                {isTime && client && client.rates.length > 1 && (
                  <FormRow label="Rate *">
                    {(id) => (
                      <select
                        id={id}
                        className="form-input form-select"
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
                  </FormRow>
                )}
                <FormRow label="Description *">
                  {(id) => (
                    <input
                      id={id}
                      className="form-input"
                      value={fields.description}
                      placeholder="What did you do?"
                      onChange={(event) =>
                        change({ ...fields, description: event.target.value })
                      }
                      onBlur={() => change(withDescriptionFilled(fields, view))}
                    />
                  )}
                </FormRow>
                {isTime ? (
                  <FormRow label="Duration *">
                    {(id) => (
                      <span className="entry-amounts">
                        <WholeNumberInput
                          id={id}
                          aria-label="Hours"
                          value={fields.hours}
                          onChange={(hours) => change({ ...fields, hours })}
                        />
                        <span className="entry-unit">h</span>
                        <WholeNumberInput
                          aria-label="Minutes"
                          max={59}
                          value={fields.minutes}
                          onChange={(minutes) => change({ ...fields, minutes })}
                        />
                        <span className="entry-unit">min</span>
                      </span>
                    )}
                  </FormRow>
                ) : (
                  <FormRow label="Miles *">
                    {(id) => (
                      <span className="entry-amounts">
                        <WholeNumberInput
                          id={id}
                          value={fields.miles}
                          onChange={(miles) => change({ ...fields, miles })}
                        />
                        <span className="entry-unit">mi</span>
                      </span>
                    )}
                  </FormRow>
                )}
              </div>

              {isTime && client && client.items.length > 0 && (
                <FormSection title="Additional charges">
                  <ul className="form-card form-card--list">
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
                </FormSection>
              )}

              <FormSection title="Notes">
                <div className="form-card">
                  <textarea
                    className="form-notes"
                    aria-label="Notes"
                    rows={3}
                    value={fields.notes}
                    placeholder="Optional notes (not shown on invoices)…"
                    onChange={(event) =>
                      change({ ...fields, notes: event.target.value })
                    }
                  />
                </div>
              </FormSection>
            </fieldset>
            {!locked && (
              <div className="form__bar">
                <button
                  type="submit"
                  className="button button--primary form__save entry-form__save"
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
