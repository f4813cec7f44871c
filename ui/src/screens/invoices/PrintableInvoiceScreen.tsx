import { useState } from "react";
import {
  getInvoiceDocument,
  invoiceScreenTables,
  markInvoicePrinted,
} from "../../api/invoiceScreen";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { invokeHost, isDesktopHost } from "../../frame/host";
import { useRoute } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import { InvoiceDocumentSheet } from "./InvoiceDocumentSheet";
import "./InvoiceDocument.css";

/**
 * The printable invoice at /invoices/:id/print, outside the frame: a toolbar
 * (never printed) and the A4 sheet in fixed colours. "Print / Save PDF" first
 * turns a draft into a printed invoice, then prints through the desktop host
 * or the browser's own print.
 */
export function PrintableInvoiceScreen() {
  const { params } = useRoute();
  const id = params.id ?? "";
  const live = useLiveView(
    () => getInvoiceDocument(id).then((view) => ({ id, view })),
    invoiceScreenTables,
    { query: id },
  );
  const view = live.data?.id === id ? live.data.view : undefined;
  const [error, setError] = useState<string | undefined>(undefined);

  if (!view || live.error?.code === "not_found") return null;

  const print = async () => {
    setError(undefined);
    try {
      // Printed first, so a cancelled print dialog still leaves it printed.
      if (view.status === "draft") await markInvoicePrinted(id);
      if (isDesktopHost()) {
        await invokeHost("print_page");
      } else {
        window.print();
      }
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    }
  };

  return (
    <div className="invoice-document">
      <div className="invoice-document__safe-area" />
      <div className="invoice-document__toolbar">
        <Link
          to={paths.invoice(id)}
          className="invoice-document__back"
          aria-label="Back to the invoice"
        >
          <Icon name="arrowLeft" />
        </Link>
        <span className="invoice-document__number">{view.number}</span>
        <button
          type="button"
          className="invoice-document__print"
          onClick={() => void print()}
        >
          <Icon name="printer" size={16} />
          Print / Save PDF
        </button>
      </div>
      {error !== undefined && (
        <p className="invoice-document__error" role="alert">
          {error}
        </p>
      )}
      <InvoiceDocumentSheet view={view} />
    </div>
  );
}
