import type { InvoiceAction, InvoiceScreenView } from "../../api/invoiceScreen";
import { Icon } from "../../components/Icon";

/** The moves of the invoice's status, as the server lists them. */
export function InvoiceScreenActionBar({
  view,
  busy,
  onAction,
}: {
  view: InvoiceScreenView;
  busy: boolean;
  onAction: (action: InvoiceAction) => void;
}) {
  const has = (action: InvoiceAction) => view.actions.includes(action);

  if (view.voidNote !== null) {
    return (
      <div className="invoice-actions">
        <p className="invoice-actions__void">{view.voidNote}</p>
      </div>
    );
  }
  if (view.paidNote !== null) {
    return (
      <div className="invoice-actions invoice-actions--paid">
        <p className="invoice-actions__paid">{view.paidNote}</p>
        {has("void") && (
          <button
            type="button"
            className="invoice-void-link"
            onClick={() => onAction("void")}
          >
            <Icon name="trash" size={14} />
            Void
          </button>
        )}
      </div>
    );
  }
  return (
    <div className="invoice-actions">
      {has("markSent") && (
        <button
          type="button"
          className="button invoice-button--wide invoice-button--sent"
          disabled={busy}
          onClick={() => onAction("markSent")}
        >
          Mark as Sent
        </button>
      )}
      {has("markPaid") && (
        <button
          type="button"
          className="button invoice-button--wide invoice-button--paid"
          disabled={busy}
          onClick={() => onAction("markPaid")}
        >
          Mark as Paid
        </button>
      )}
      {has("delete") && (
        <button
          type="button"
          className="button invoice-button--outline"
          onClick={() => onAction("delete")}
        >
          Delete
        </button>
      )}
      {has("void") && (
        <button
          type="button"
          className="button invoice-button--outline"
          onClick={() => onAction("void")}
        >
          <Icon name="trash" size={16} />
          Void
        </button>
      )}
    </div>
  );
}
