import { type FormEvent, useEffect, useState } from "react";
import type { ApiError } from "../../api/client";
import {
  type EntryFields,
  checkEntryDeletion,
  createEntry,
  deleteEntry,
  entryTables,
  updateEntry,
} from "../../api/entries";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { LeaseGate } from "../../components/LeaseGate";
import { Link } from "../../components/Link";
import { NotesSection } from "../../components/NotesSection";
import { StoreReplacedNotice } from "../../components/StoreReplacedNotice";
import { useLeaseGate } from "../../components/useLeaseGate";
import { useRecordEditor } from "../../components/useRecordEditor";
import { useStoreReplacedNotice } from "../../components/useStoreReplacedNotice";
import { ViewError } from "../../components/ViewError";
import { useNavigate } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import { BilledNotice } from "./BilledNotice";
import { ChargesSection } from "./ChargesSection";
import { EntryDetailsSection } from "./EntryDetailsSection";
import { useEntryTarget } from "./useEntryTarget";
import "../../components/Form.css";
import "./EntryForm.css";

const logPath = paths.log();

const deleteQuestion = "Delete this entry? This cannot be undone.";

function isNotFound(error: ApiError | undefined): boolean {
  return error?.code === "not_found";
}

/**
 * Logs time or mileage (/log/new?type=…&date=…) or edits an entry
 * (/log/:type/:id/edit) behind the edit lease. A billed entry opens locked.
 * The form keeps the texts as typed, also when the store is replaced under
 * them; the server checks them, copies the rate and the charges from the
 * client and writes the record.
 */
export function EntryForm() {
  const navigate = useNavigate();
  const target = useEntryTarget();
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
  const dirty = edits?.key === target.key;
  const fields = dirty ? edits.fields : view?.form;
  const replaced = useStoreReplacedNotice(dirty);

  const billed = view?.billed ?? null;
  const gate = useLeaseGate(view === undefined ? undefined : billed === null);
  const locked = billed !== null || gate.isReadOnly;
  const isNew = target.id === undefined;
  // An entry deleted elsewhere while open is gone for good: back to the log.
  const editor = useRecordEditor(logPath, gate);

  useEffect(() => {
    if (missing) navigate(logPath, { replace: true });
  }, [missing, navigate]);

  const change = (next: EntryFields) =>
    setEdits({ key: target.key, fields: next });

  const save = (event: FormEvent) => {
    event.preventDefault();
    const { kind, id } = target;
    if (!view || !fields || !kind || locked) return;
    void editor.save(() =>
      id === undefined
        ? createEntry(kind, fields, gate.ticket)
        : updateEntry(kind, id, fields, gate.ticket),
    );
  };

  const remove = () => {
    const { kind, id } = target;
    if (!fields || !kind || id === undefined) return;
    void editor.remove(async () => {
      await checkEntryDeletion(kind, id, fields.date);
      if (!window.confirm(deleteQuestion)) return false;
      await deleteEntry(kind, id, fields.date, gate.ticket);
      return true;
    });
  };

  const client = view?.clients.find((option) => option.id === fields?.clientId);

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
            disabled={editor.deleting}
            onClick={remove}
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
            {billed && <BilledNotice billed={billed} />}
            <StoreReplacedNotice shown={replaced} />
            {editor.error !== undefined && (
              <p ref={editor.errorRef} className="view-error" role="alert">
                {editor.error}
              </p>
            )}
            <fieldset
              className="form__fields entry-form__fields"
              disabled={locked}
            >
              <EntryDetailsSection
                view={view}
                client={client}
                fields={fields}
                onChange={change}
              />
              {view.kind === "time" && client && client.items.length > 0 && (
                <ChargesSection
                  items={client.items}
                  fields={fields}
                  onChange={change}
                />
              )}
              <NotesSection
                value={fields.notes}
                placeholder="Optional notes (not shown on invoices)…"
                onChange={(notes) => change({ ...fields, notes })}
              />
            </fieldset>
            {!locked && (
              <div className="form__bar">
                <button
                  type="submit"
                  className="button button--primary form__save entry-form__save"
                  disabled={editor.saving}
                >
                  {editor.saving ? "Saving…" : view.saveLabel}
                </button>
              </div>
            )}
          </form>
        </LeaseGate>
      )}
    </div>
  );
}
