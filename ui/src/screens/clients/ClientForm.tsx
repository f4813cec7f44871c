import { type FormEvent, useEffect, useMemo, useState } from "react";
import {
  type ClientDeletion,
  type ClientForm as Form,
  createClient,
  deleteClient,
  getClientDeletion,
  getClientForm,
  getNewClientForm,
  updateClient,
} from "../../api/clients";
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
import { useNavigate, useRoute } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import { AddressSection } from "./AddressSection";
import { type AmountRowsKind, AmountRowsSection } from "./AmountRowsSection";
import { BasicInfoSection } from "./BasicInfoSection";
import { formFields } from "./clientFormEdits";
import { ContactsSection } from "./ContactsSection";
import { DeleteClientDialog } from "./DeleteClientDialog";
import { InvoiceCycleSection } from "./InvoiceCycleSection";
import "../../components/Form.css";
import "./ClientForm.css";

const listPath = paths.clients();

const rates: AmountRowsKind = {
  title: "Rates",
  noun: "Rate",
  descriptionPlaceholder: "e.g. Standard",
  unit: "/hr",
  addLabel: "+ Add rate",
  minimum: 1,
};

const items: AmountRowsKind = {
  title: "Chargeable items",
  noun: "Item",
  descriptionPlaceholder: "e.g. Travel expenses",
  addLabel: "+ Add chargeable item",
  minimum: 0,
};

/**
 * Adds a client (/clients/new) or edits one (/clients/:id/edit) behind the
 * edit lease. The client is loaded once, and again when the store is
 * replaced; the form keeps the texts as typed, and the server checks them,
 * converts the amounts and writes the record.
 */
export function ClientForm() {
  const navigate = useNavigate();
  const id = useRoute().params.id;
  const isNew = id === undefined;
  const key = id ?? "";

  const live = useLiveView(
    () =>
      (isNew ? getNewClientForm() : getClientForm(id)).then((answer) => ({
        key,
        answer,
      })),
    [],
    { query: key },
  );
  const loaded = live.data?.key === key ? live.data.answer : undefined;
  const stored = useMemo(() => loaded && formFields(loaded), [loaded]);
  const rules = loaded?.rules;
  const missing = live.error?.code === "not_found";

  const [edits, setEdits] = useState<{ key: string; form: Form } | undefined>(
    undefined,
  );
  const dirty = edits?.key === key;
  const form = dirty ? edits.form : stored;
  const replaced = useStoreReplacedNotice(dirty);
  const [deletion, setDeletion] = useState<ClientDeletion | undefined>(
    undefined,
  );
  const gate = useLeaseGate(form === undefined ? undefined : true);
  const readOnly = gate.isReadOnly;
  // A client deleted elsewhere while open is gone for good: back to the list.
  const editor = useRecordEditor(listPath, gate);
  const { error, errorRef } = editor;

  useEffect(() => {
    if (missing) navigate(listPath, { replace: true });
  }, [missing, navigate]);

  const change = (fields: Partial<Form>) =>
    setEdits((current) => {
      const base = current?.key === key ? current.form : stored;
      return base && { key, form: { ...base, ...fields } };
    });

  const save = (event: FormEvent) => {
    event.preventDefault();
    if (!form || readOnly) return;
    void editor.save(() =>
      isNew
        ? createClient(form, gate.ticket)
        : updateClient(id, form, gate.ticket),
    );
  };

  const askToDelete = async () => {
    if (isNew) return;
    editor.setError(undefined);
    try {
      setDeletion(await getClientDeletion(id));
    } catch (failure) {
      editor.failed(failure);
    }
  };

  // The dialog shows a failure itself, so it is thrown back to it.
  const remove = async (confirmation: string) => {
    if (isNew) return;
    try {
      await deleteClient(id, confirmation, gate.ticket);
    } catch (failure) {
      gate.noteRefusal(failure);
      throw failure;
    }
    editor.finish();
  };

  return (
    <div className="form-screen">
      <header className="form-header">
        <Link
          to={listPath}
          className="icon-button"
          aria-label="Back to Clients"
        >
          <Icon name="arrowLeft" size={20} />
        </Link>
        <h1 className="form-header__title">
          {isNew ? "New Client" : "Edit Client"}
        </h1>
        {!isNew && form && !readOnly && (
          <button
            type="button"
            className="icon-button form-header__delete"
            aria-label="Delete client"
            onClick={() => void askToDelete()}
          >
            <Icon name="trash" size={20} />
          </button>
        )}
      </header>

      {!loaded && live.error ? (
        !missing && <ViewError error={live.error} />
      ) : (
        <LeaseGate gate={gate}>
          {form && rules && (
            <form className="form client-form" noValidate onSubmit={save}>
              <StoreReplacedNotice shown={replaced} />
              {error !== undefined && (
                <p ref={errorRef} className="view-error" role="alert">
                  {error}
                </p>
              )}
              <fieldset className="form__fields" disabled={readOnly}>
                <BasicInfoSection
                  value={form}
                  rules={rules}
                  onChange={change}
                />
                <ContactsSection
                  contacts={form.contacts}
                  readOnly={readOnly}
                  onChange={(contacts) => change({ contacts })}
                />
                <AmountRowsSection
                  kind={rates}
                  rows={form.rates}
                  readOnly={readOnly}
                  onChange={(rows) => change({ rates: rows })}
                />
                <AmountRowsSection
                  kind={items}
                  rows={form.items}
                  readOnly={readOnly}
                  onChange={(rows) => change({ items: rows })}
                />
                <InvoiceCycleSection
                  cycle={form.cycle}
                  rules={rules}
                  clientName={form.name}
                  readOnly={readOnly}
                  onChange={(cycle) => change({ cycle })}
                />
                <AddressSection
                  address={form.address}
                  onChange={(address) => change({ address })}
                />
                <NotesSection
                  value={form.notes}
                  placeholder="Any notes about this client…"
                  onChange={(notes) => change({ notes })}
                />
              </fieldset>
              {!readOnly && (
                <div className="form__bar">
                  <button
                    type="submit"
                    className="button button--primary form__save client-form__save"
                    disabled={editor.saving}
                  >
                    {editor.saving
                      ? "Saving…"
                      : isNew
                        ? "Add Client"
                        : "Save Changes"}
                  </button>
                </div>
              )}
            </form>
          )}
        </LeaseGate>
      )}

      {deletion && form && (
        <DeleteClientDialog
          name={form.name.trim() === "" ? deletion.name : form.name}
          counts={deletion.counts}
          confirmationWord={deletion.confirmation}
          onCancel={() => setDeletion(undefined)}
          onDelete={remove}
        />
      )}
    </div>
  );
}
