import { getInvoiceList, invoiceListTables } from "../../api/invoices";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { ViewError } from "../../components/ViewError";
import { HistoryLink } from "../../components/history/HistoryLink";
import { paths } from "../../frame/paths";
import { InvoiceRows } from "./InvoiceRow";
import "./InvoicesScreen.css";

/** The Invoices tab: the invoices in flight, the way to the history, and the new-invoice button. */
export function InvoicesScreen() {
  const { data, error } = useLiveView(getInvoiceList, invoiceListTables);

  return (
    <div className="invoices-screen">
      <header className="invoices-band invoices-header">
        <h1 className="invoices-header__title">Invoices</h1>
        {data?.summary && (
          <p className="invoices-header__figures">
            <span className="invoices-header__figure">
              {data.summary.count}
            </span>
            <span className="invoices-header__figure invoices-header__figure--accent">
              {data.summary.outstanding}
            </span>
          </p>
        )}
      </header>

      <div className="invoices-band invoices-screen__body">
        <ViewError error={error} />
        {data &&
          (data.rows.length > 0 ? (
            <section aria-labelledby="invoices-in-flight">
              <h2 id="invoices-in-flight" className="invoices-caption">
                In Flight
              </h2>
              <InvoiceRows rows={data.rows} />
            </section>
          ) : (
            <div className="invoices-empty">
              <Icon
                name="checkCircle"
                size={56}
                strokeWidth={1.25}
                className="invoices-empty__icon"
              />
              <p className="invoices-empty__text">No invoices in flight</p>
            </div>
          ))}
      </div>

      <HistoryLink
        id="invoices-history"
        className="invoices-band invoices-history"
        captionClassName="invoices-caption"
        to={paths.invoiceHistory()}
        label="View all invoices"
        total={data?.totalLabel}
      />

      <Link
        to={paths.newInvoice()}
        className="invoices-new"
        aria-label="New invoice"
      >
        <Icon name="plus" size={26} strokeWidth={2.25} />
      </Link>
    </div>
  );
}
