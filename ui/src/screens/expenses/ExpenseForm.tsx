import { type FormEvent, useEffect, useState } from "react";
import {
  type ExpenseFields,
  type ExpenseFormView,
  checkExpenseDeletion,
  createExpense,
  deleteExpense,
  getExpenseForm,
  getNewExpenseForm,
  makeReceipt,
  updateExpense,
} from "../../api/expenses";
import { toApiError } from "../../api/client";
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
import { ExpenseDetailsSection } from "./ExpenseDetailsSection";
import { ReceiptSection } from "./ReceiptSection";
import "../../components/Form.css";
import "./Expenses.css";

const expensesPath = paths.expenses();
const deleteQuestion = "Delete this expense? This cannot be undone.";

/**
 * Adds an expense (`id` undefined) or edits one behind the edit lease. The
 * expense is loaded once, and again when the store is replaced; the form
 * keeps the texts as typed, and the server checks them and writes the
 * record. A picked photo goes to the server, which answers the receipt to
 * keep.
 */
export function ExpenseForm({ id }: { id: string | undefined }) {
  const navigate = useNavigate();
  const key = id ?? "";
  const live = useLiveView(
    () =>
      (id === undefined ? getNewExpenseForm() : getExpenseForm(id)).then(
        (view) => ({ key, view }),
      ),
    [],
    { query: key },
  );
  const missing = live.error?.code === "not_found";
  const view: ExpenseFormView | undefined =
    live.data?.key === key ? live.data.view : undefined;

  const [edits, setEdits] = useState<
    { key: string; fields: ExpenseFields } | undefined
  >(undefined);
  const dirty = edits?.key === key;
  const fields = dirty ? edits.fields : view?.form;
  const replaced = useStoreReplacedNotice(dirty);
  const [processing, setProcessing] = useState(false);

  const gate = useLeaseGate(view === undefined ? undefined : true);
  const locked = gate.isReadOnly;
  const editor = useRecordEditor(expensesPath, gate);

  useEffect(() => {
    if (missing) navigate(expensesPath, { replace: true });
  }, [missing, navigate]);

  const change = (next: ExpenseFields) => setEdits({ key, fields: next });

  const pick = (file: File) => {
    if (!view || !fields) return;
    if (file.size > view.receiptLimit.bytes) {
      editor.setError(view.receiptLimit.message);
      return;
    }
    setProcessing(true);
    editor.setError(undefined);
    makeReceipt(file).then(
      (receipt) => {
        setProcessing(false);
        setEdits((current) => {
          const base = current?.key === key ? current.fields : fields;
          return { key, fields: { ...base, receiptDataUrl: receipt.dataUrl } };
        });
      },
      (error: unknown) => {
        // The previous receipt stays.
        setProcessing(false);
        editor.setError(toApiError(error).message);
      },
    );
  };

  const save = (event: FormEvent) => {
    event.preventDefault();
    if (!view || !fields || locked || processing) return;
    void editor.save(() =>
      id === undefined
        ? createExpense(fields, gate.ticket)
        : updateExpense(id, fields, gate.ticket),
    );
  };

  const remove = () => {
    if (!fields || id === undefined) return;
    void editor.remove(async () => {
      await checkExpenseDeletion(id, fields.date);
      if (!window.confirm(deleteQuestion)) return false;
      await deleteExpense(id, fields.date, gate.ticket);
      return true;
    });
  };

  return (
    <div className="form-screen expense-form-screen">
      <header className="form-header">
        <Link
          to={expensesPath}
          className="icon-button"
          aria-label="Back to Expenses"
        >
          <Icon name="arrowLeft" size={20} />
        </Link>
        {view ? (
          <h1 className="form-header__title">{view.title}</h1>
        ) : (
          <span className="form-header__title" aria-hidden="true">
            {"\u00a0"}
          </span>
        )}
        {id !== undefined && view && !gate.isReadOnly && (
          <button
            type="button"
            className="icon-button form-header__delete"
            aria-label="Delete expense"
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
          <form className="form expense-form" noValidate onSubmit={save}>
            <StoreReplacedNotice shown={replaced} />
            {editor.error !== undefined && (
              <p ref={editor.errorRef} className="view-error" role="alert">
                {editor.error}
              </p>
            )}
            <fieldset className="form__fields" disabled={locked}>
              <ExpenseDetailsSection
                view={view}
                fields={fields}
                onChange={change}
              />
              <ReceiptSection
                receipt={fields.receiptDataUrl}
                processing={processing}
                disabled={locked}
                onPick={pick}
                onRemove={() => change({ ...fields, receiptDataUrl: "" })}
              />
              <NotesSection
                value={fields.notes}
                placeholder="Optional notes…"
                onChange={(notes) => change({ ...fields, notes })}
              />
            </fieldset>
            {!locked && (
              <div className="form__bar">
                <button
                  type="submit"
                  className="button button--primary form__save"
                  disabled={editor.saving || processing}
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
