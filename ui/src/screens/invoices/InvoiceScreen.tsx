import { useState } from "react";
import {
  type InvoiceAction,
  deleteInvoice,
  getInvoiceScreen,
  invoiceScreenTables,
  markInvoicePaid,
  markInvoiceSent,
  sendInvoiceEmail,
  voidInvoice,
} from "../../api/invoiceScreen";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { StatusPill } from "../../components/StatusPill";
import { useNavigate, useRoute } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import type { RecipientLists } from "./emailRecipients";
import { InvoiceEmailSheet } from "./InvoiceEmailSheet";
import { useInvoiceChange } from "./InvoiceLifecycleChange";
import { InvoiceLifecycleConfirmSheet } from "./InvoiceLifecycleConfirmSheet";
import {
  type DateSheetKind,
  InvoiceLifecycleDateSheet,
} from "./InvoiceLifecycleDateSheet";
import { InvoiceScreenActionBar } from "./InvoiceScreenActionBar";
import { InvoiceScreenIcon } from "./InvoiceScreenIcon";
import { InvoiceScreenSections } from "./InvoiceScreenSections";
import "./InvoiceScreen.css";

const notConnectedMessage =
  "Connect your Google account in Settings to send emails.";

type Sheet =
  | { kind: DateSheetKind; error: string | undefined }
  | { kind: "email" }
  | { kind: "confirm"; action: "void" | "delete"; text: string };

/**
 * One invoice at /invoices/:id: what it bills, where it stands, and the moves
 * its status allows. The server computes everything shown and runs every move
 * under the edit lease; while the invoice is not loaded, or does not exist,
 * the screen shows nothing.
 */
export function InvoiceScreen() {
  const { params } = useRoute();
  const id = params.id ?? "";
  const navigate = useNavigate();
  const live = useLiveView(
    () => getInvoiceScreen(id).then((view) => ({ id, view })),
    invoiceScreenTables,
    { query: id },
  );
  const view = live.data?.id === id ? live.data.view : undefined;
  const change = useInvoiceChange();
  const [sheet, setSheet] = useState<Sheet | undefined>(undefined);
  const [result, setResult] = useState<
    { kind: "success" | "error"; text: string } | undefined
  >(undefined);
  // The personal message survives closing the sheet; a successful send clears it.
  const [emailMessage, setEmailMessage] = useState("");
  const [sending, setSending] = useState(false);

  if (!view || live.error?.code === "not_found") return null;

  const startAction = (action: InvoiceAction) => {
    if (action === "markSent") {
      setSheet({ kind: "sent", error: undefined });
    } else if (action === "markPaid") {
      setSheet({ kind: "paid", error: undefined });
    } else if (action === "void") {
      if (view.voidRefusal !== null) {
        window.alert(view.voidRefusal);
        return;
      }
      setSheet({ kind: "confirm", action, text: view.voidConfirmation });
    } else {
      setSheet({ kind: "confirm", action, text: view.deleteConfirmation });
    }
  };

  const confirmDate = async (kind: DateSheetKind, date: string) => {
    const move =
      kind === "sent"
        ? () => markInvoiceSent(id, date)
        : () => markInvoicePaid(id, date);
    const failure = await change.run(move, true);
    if (failure?.code === "invalid") {
      setSheet({ kind, error: failure.message });
      return;
    }
    setSheet(undefined);
  };

  const confirm = (action: "void" | "delete") => {
    setSheet(undefined);
    if (action === "void") {
      void change.run(() => voidInvoice(id));
      return;
    }
    // The list opens afterwards even when the lease was refused.
    void change
      .run(() => deleteInvoice(id))
      .then(() => navigate(paths.invoices()));
  };

  const email = () => {
    setResult(undefined);
    if (!view.googleConnected) {
      setResult({ kind: "error", text: notConnectedMessage });
      return;
    }
    setSheet({ kind: "email" });
  };

  const sendEmail = async (lists: RecipientLists) => {
    setSending(true);
    const failure = await change.run(() =>
      sendInvoiceEmail(id, { ...lists, message: emailMessage }),
    );
    setSending(false);
    // On a failure the sheet stays open with its recipients and message.
    if (failure) return;
    setSheet(undefined);
    setEmailMessage("");
    setResult({ kind: "success", text: "Sent to " + lists.to.join(", ") });
  };

  return (
    <div className="invoice-screen">
      <header className="invoice-header">
        <Link
          to={paths.invoices()}
          className="icon-button"
          aria-label="Back to invoices"
        >
          <Icon name="arrowLeft" />
        </Link>
        <div className="invoice-header__main">
          <div className="invoice-header__title-row">
            <h1 className="invoice-header__title">{view.number}</h1>
            <StatusPill badge={view.badge} />
          </div>
          <p className="invoice-header__help">{view.help}</p>
        </div>
        <button
          type="button"
          className="icon-button"
          title="Email invoice"
          aria-label="Email invoice"
          disabled={!view.canEmail}
          onClick={email}
        >
          <InvoiceScreenIcon name="envelope" />
        </button>
        <Link
          to={paths.printableInvoice(id)}
          className="icon-button"
          title="Print invoice"
          aria-label="Print invoice"
        >
          <Icon name="printer" />
        </Link>
      </header>

      {result !== undefined && (
        <p
          className={`invoice-banner invoice-banner--${result.kind}`}
          role={result.kind === "error" ? "alert" : "status"}
        >
          {result.text}
        </p>
      )}
      {change.message !== undefined && (
        <p className="invoice-banner invoice-banner--notice" role="status">
          {change.message}
        </p>
      )}
      {change.busy && (
        <p className="invoice-busy" role="status">
          <Icon name="loader" size={14} className="invoice-busy__spinner" />{" "}
          Syncing…
        </p>
      )}

      <div className="invoice-screen__body">
        <InvoiceScreenSections view={view} />
      </div>

      <footer className="invoice-footer">
        {view.overdue !== null && (
          <p className="invoice-overdue">{view.overdue}</p>
        )}
        <InvoiceScreenActionBar
          view={view}
          busy={change.busy}
          onAction={startAction}
        />
      </footer>

      {(sheet?.kind === "sent" || sheet?.kind === "paid") && (
        <InvoiceLifecycleDateSheet
          key={sheet.kind}
          kind={sheet.kind}
          today={view.today}
          busy={change.busy}
          error={sheet.error}
          onDateChange={() => setSheet({ kind: sheet.kind, error: undefined })}
          onCancel={() => setSheet(undefined)}
          onConfirm={(date) => void confirmDate(sheet.kind, date)}
        />
      )}
      {sheet?.kind === "email" && (
        <InvoiceEmailSheet
          contacts={view.emailContacts}
          message={emailMessage}
          sending={sending}
          onMessageChange={setEmailMessage}
          onCancel={() => setSheet(undefined)}
          onSend={(lists) => void sendEmail(lists)}
        />
      )}
      {sheet?.kind === "confirm" && (
        <InvoiceLifecycleConfirmSheet
          text={sheet.text}
          onCancel={() => setSheet(undefined)}
          onConfirm={() => confirm(sheet.action)}
        />
      )}
    </div>
  );
}
