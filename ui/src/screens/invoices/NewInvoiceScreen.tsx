import { type FormEvent, useState } from "react";
import {
  createInvoice,
  type NewInvoiceView,
  getNewInvoice,
  getSelectionTotal,
  getUnbilledWork,
  type InvoiceFields,
  type UnbilledWorkView,
  unbilledWorkTables,
} from "../../api/invoices";
import { useLiveView } from "../../api/liveView";
import { FormRow } from "../../components/FormRow";
import { Icon } from "../../components/Icon";
import { LeaseGate } from "../../components/LeaseGate";
import { Link } from "../../components/Link";
import { NotesSection } from "../../components/NotesSection";
import { StoreReplacedNotice } from "../../components/StoreReplacedNotice";
import { useFormFailure } from "../../components/useFormFailure";
import { useLeaseGate } from "../../components/useLeaseGate";
import { useStoreReplacedNotice } from "../../components/useStoreReplacedNotice";
import { ViewError } from "../../components/ViewError";
import { useNavigate, useRoute } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import { UnbilledWorkSection } from "./UnbilledWorkSection";
import {
  type Ticks,
  tickedIds,
  toggled,
  untickedOf,
  untouchedTicks,
} from "./invoiceTicks";
import "../../components/Form.css";
import "./NewInvoiceScreen.css";

const invoicesPath = paths.invoices();

/** What the form holds besides the ticks. */
type Details = Omit<InvoiceFields, "timeEntryIds" | "mileageEntryIds">;

/** The details the server proposes: the preselected client, the next number, the dates. */
function proposedDetails(view: NewInvoiceView): Details {
  const { clientId, number, issued, due } = view;
  return { clientId, number, issued, due, notes: "" };
}

const noWork: UnbilledWorkView = {
  clientId: "",
  selectionKey: "",
  time: [],
  mileage: [],
  empty: null,
};

/**
 * Raises a draft invoice from a client's unbilled time and mileage
 * (/invoices/new, `clientId` preselecting a client) behind the edit lease.
 * Every entry starts ticked, and is ticked again whenever the client's
 * unbilled work changes anywhere; the server builds the lines, the total
 * and the invoice. Until the user changes something the details follow the
 * server's latest proposal (a replaced store proposes another number).
 */
export function NewInvoiceScreen() {
  const navigate = useNavigate();
  const preselected = useRoute().query.get("clientId") ?? "";
  const start = useLiveView(() => getNewInvoice(preselected), ["clients"], {
    query: preselected,
  });
  // Undefined until the user changes a detail.
  const [edited, setEdited] = useState<Details | undefined>(undefined);
  const details =
    edited ?? (start.data ? proposedDetails(start.data) : undefined);

  const clientId = details?.clientId ?? "";
  const live = useLiveView(
    () =>
      clientId === ""
        ? Promise.resolve(noWork)
        : getUnbilledWork(clientId).then((view) => ({ ...view, clientId })),
    unbilledWorkTables,
    { query: clientId },
  );
  // The last answer stays shown while the next loads: only the chosen client's lists count.
  const work = live.data?.clientId === clientId ? live.data : undefined;

  const [ticks, setTicks] = useState<Ticks>(untouchedTicks);
  const unticked = untickedOf(work, ticks);
  const chosen = tickedIds(work, ticks);
  const anyTicked =
    chosen.timeEntryIds.length + chosen.mileageEntryIds.length > 0;
  const fields: InvoiceFields | undefined = details && {
    ...details,
    ...chosen,
  };

  const totalQuery = JSON.stringify([clientId, chosen]);
  const total = useLiveView(
    () =>
      fields && anyTicked
        ? getSelectionTotal(fields).then(({ total }) => ({
            query: totalQuery,
            total,
          }))
        : Promise.resolve({ query: totalQuery, total: "" }),
    unbilledWorkTables,
    { query: totalQuery },
  );
  const shownTotal =
    total.data?.query === totalQuery ? total.data.total : undefined;

  const gate = useLeaseGate(start.data === undefined ? undefined : true);
  const failure = useFormFailure(invoicesPath);
  const [creating, setCreating] = useState(false);
  const replaced = useStoreReplacedNotice(
    edited !== undefined || ticks.unticked.size > 0,
  );

  const change = (next: Partial<Details>) =>
    setEdited((current) => {
      const base = current ?? details;
      return base && { ...base, ...next };
    });

  const chooseClient = (id: string) => {
    // The ticks made for another client are gone: all of the new one's are ticked.
    setTicks(untouchedTicks);
    change({ clientId: id });
  };

  const create = async (event: FormEvent) => {
    event.preventDefault();
    if (!fields || creating || gate.isReadOnly) return;
    setCreating(true);
    failure.setError(undefined);
    let id: string;
    try {
      ({ id } = await createInvoice(fields, gate.ticket));
    } catch (error) {
      setCreating(false);
      gate.noteRefusal(error);
      failure.failed(error);
      return;
    }
    gate.release();
    navigate(paths.invoice(id));
  };

  const view = start.data;
  return (
    <div className="form-screen new-invoice-screen">
      <header className="form-header">
        <Link
          to={invoicesPath}
          className="icon-button"
          aria-label="Back to Invoices"
        >
          <Icon name="arrowLeft" size={20} />
        </Link>
        <h1 className="form-header__title">New Invoice</h1>
      </header>

      {!view || !details ? (
        <ViewError error={start.error} />
      ) : (
        <LeaseGate gate={gate}>
          <form className="form" noValidate onSubmit={create}>
            <StoreReplacedNotice shown={replaced} />
            {failure.error !== undefined && (
              <p ref={failure.errorRef} className="view-error" role="alert">
                {failure.error}
              </p>
            )}
            <fieldset
              className="form__fields new-invoice__fields"
              disabled={gate.isReadOnly}
            >
              <section
                className="form-section"
                aria-labelledby="new-invoice-details"
              >
                <h2 id="new-invoice-details" className="form-section__title">
                  Invoice details
                </h2>
                <div className="form-card">
                  <FormRow label="Client *">
                    {(id) => (
                      <select
                        id={id}
                        className="form-input form-select"
                        value={details.clientId}
                        onChange={(event) => chooseClient(event.target.value)}
                      >
                        <option value="">Select client…</option>
                        {view.clients.map((client) => (
                          <option key={client.id} value={client.id}>
                            {client.name}
                          </option>
                        ))}
                      </select>
                    )}
                  </FormRow>
                  <FormRow label="Number *">
                    {(id) => (
                      <input
                        id={id}
                        className="form-input"
                        value={details.number}
                        onChange={(event) =>
                          change({ number: event.target.value })
                        }
                      />
                    )}
                  </FormRow>
                  <FormRow label="Issued">
                    {(id) => (
                      <input
                        id={id}
                        type="date"
                        className="form-input"
                        value={details.issued}
                        onChange={(event) =>
                          change({ issued: event.target.value })
                        }
                      />
                    )}
                  </FormRow>
                  <FormRow label="Due">
                    {(id) => (
                      <input
                        id={id}
                        type="date"
                        className="form-input"
                        value={details.due}
                        onChange={(event) =>
                          change({ due: event.target.value })
                        }
                      />
                    )}
                  </FormRow>
                </div>
              </section>

              <ViewError error={live.error} />
              {work?.empty && (
                <p className="new-invoice__empty">{work.empty}</p>
              )}
              {work && work.time.length > 0 && (
                <UnbilledWorkSection
                  title="Time entries"
                  rows={work.time}
                  isTicked={(id) => !unticked.has(id)}
                  onToggle={(id) => setTicks(toggled(work, ticks, id))}
                />
              )}
              {work && work.mileage.length > 0 && (
                <UnbilledWorkSection
                  title="Mileage entries"
                  rows={work.mileage}
                  isTicked={(id) => !unticked.has(id)}
                  onToggle={(id) => setTicks(toggled(work, ticks, id))}
                />
              )}

              <NotesSection
                value={details.notes}
                placeholder="Optional notes to appear on the invoice…"
                onChange={(notes) => change({ notes })}
              />
            </fieldset>
            {!gate.isReadOnly && (
              <div className="form__bar new-invoice__bar">
                {anyTicked && (
                  <p className="new-invoice__total">
                    <span>Total</span>
                    <span className="new-invoice__total-amount">
                      {shownTotal ?? "\u00a0"}
                    </span>
                  </p>
                )}
                <button
                  type="submit"
                  className="button button--primary form__save"
                  disabled={creating}
                >
                  {creating ? "Creating…" : "Create Invoice"}
                </button>
              </div>
            )}
          </form>
        </LeaseGate>
      )}
    </div>
  );
}
