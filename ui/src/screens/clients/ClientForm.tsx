import { type FormEvent, useEffect, useState } from "react";
import { type ApiError, toApiError } from "../../api/client";
import {
  type ClientDeletion,
  type ClientForm as Form,
  type ClientFormRules,
  createClient,
  deleteClient,
  getClientDeletion,
  getClientForm,
  getNewClientForm,
  updateClient,
} from "../../api/clients";
import { Icon } from "../../components/Icon";
import { LeaseGate } from "../../components/LeaseGate";
import { Link } from "../../components/Link";
import { NotesSection } from "../../components/NotesSection";
import { useLeaseGate } from "../../components/useLeaseGate";
import { useRecordEditor } from "../../components/useRecordEditor";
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

function isNotFound(error: ApiError): boolean {
  return error.code === "not_found";
}

/**
 * Adds a client (/clients/new) or edits one (/clients/:id/edit) behind the
 * edit lease. The form keeps the texts as typed; the server checks them,
 * converts the amounts and writes the record.
 */
export function ClientForm() {
  const navigate = useNavigate();
  const id = useRoute().params.id;
  const isNew = id === undefined;

  const [form, setForm] = useState<Form | undefined>(undefined);
  const [rules, setRules] = useState<ClientFormRules | undefined>(undefined);
  const [loadError, setLoadError] = useState<ApiError | undefined>(undefined);
  const [deletion, setDeletion] = useState<ClientDeletion | undefined>(
    undefined,
  );
  const gate = useLeaseGate(form === undefined ? undefined : true);
  const readOnly = gate.isReadOnly;
  // A client deleted elsewhere while open is gone for good: back to the list.
  const editor = useRecordEditor(listPath, gate);
  const { error, errorRef } = editor;

  useEffect(() => {
    let current = true;
    const load = isNew ? getNewClientForm() : getClientForm(id);
    load.then(
      (answer) => {
        if (!current) return;
        setForm(formFields(answer));
        setRules(answer.rules);
      },
      (failure: unknown) => {
        if (!current) return;
        const apiError = toApiError(failure);
        if (isNotFound(apiError)) navigate(listPath, { replace: true });
        else setLoadError(apiError);
      },
    );
    return () => {
      current = false;
    };
  }, [id, isNew, navigate]);

  const change = (fields: Partial<Form>) =>
    setForm((current) => (current ? { ...current, ...fields } : current));

  const save = (event: FormEvent) => {
    event.preventDefault();
    if (!form || readOnly) return;
    void editor.save(() =>
      isNew ? createClient(form) : updateClient(id, form),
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
    await deleteClient(id, confirmation);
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

      {loadError ? (
        <ViewError error={loadError} />
      ) : (
        <LeaseGate gate={gate}>
          {form && rules && (
            <form className="form client-form" noValidate onSubmit={save}>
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
