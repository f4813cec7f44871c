import type { InvoiceDocumentView } from "../../api/invoiceScreen";
import { InvoiceScreenIcon } from "./InvoiceScreenIcon";

/** The invoice as the client receives it, on paper or as a PDF. */
export function InvoiceDocumentSheet({ view }: { view: InvoiceDocumentView }) {
  const payment = view.payment;
  return (
    <article className="invoice-sheet-a4">
      <table className="invoice-doc__head">
        <tbody>
          <tr>
            <td className="invoice-doc__logo-cell">
              {view.logo !== null && (
                <img className="invoice-doc__logo" src={view.logo} alt="" />
              )}
            </td>
            <td className="invoice-doc__title-cell">
              <div className="invoice-doc__title">INVOICE</div>
              <div className="invoice-doc__number">{view.number}</div>
              <div className="invoice-doc__date invoice-doc__date--first">
                {view.issued}
              </div>
              {view.due !== null && (
                <div className="invoice-doc__date">{view.due}</div>
              )}
            </td>
          </tr>
        </tbody>
      </table>

      <section className="invoice-doc__block">
        <h2 className="invoice-doc__caption">Bill To</h2>
        <div className="invoice-doc__client">{view.billTo.name}</div>
        {view.billTo.lines.map((line, index) => (
          <div key={index} className="invoice-doc__address">
            {line}
          </div>
        ))}
      </section>

      <table className="invoice-doc__items invoice-doc__block">
        <thead>
          <tr>
            <th className="invoice-doc__col-date">Date</th>
            <th className="invoice-doc__col-description">Description</th>
            <th className="invoice-doc__col-number">Qty</th>
            <th className="invoice-doc__col-number">Rate</th>
            <th className="invoice-doc__col-amount">Amount</th>
          </tr>
        </thead>
        <tbody>
          {view.items.map((item, index) => (
            <tr key={index}>
              <td className="invoice-doc__item-date">{item.date}</td>
              <td className="invoice-doc__item-description">
                {item.description}
              </td>
              <td className="invoice-doc__item-number">{item.quantity}</td>
              <td className="invoice-doc__item-number">{item.rate}</td>
              <td className="invoice-doc__item-amount">{item.amount}</td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr>
            <td colSpan={4} className="invoice-doc__total-label">
              Total
            </td>
            <td className="invoice-doc__total">{view.total}</td>
          </tr>
          {view.paymentTerms !== null && (
            <tr>
              <td colSpan={5} className="invoice-doc__terms">
                {view.paymentTerms}
              </td>
            </tr>
          )}
        </tfoot>
      </table>

      {payment !== null && (
        <section className="invoice-doc__block invoice-doc__ruled">
          <table className="invoice-doc__payment">
            <tbody>
              <tr>
                <td className="invoice-doc__bank-cell">
                  {payment.banking !== null && (
                    <>
                      <h2 className="invoice-doc__caption">Payment Details</h2>
                      <div className="invoice-doc__bank-line">
                        <span className="invoice-doc__label">Bank:</span>{" "}
                        {payment.banking.bankName}
                      </div>
                      <div className="invoice-doc__bank-line">
                        <span className="invoice-doc__label">Sort code:</span>{" "}
                        {payment.banking.sortCode}
                      </div>
                      <div className="invoice-doc__bank-line">
                        <span className="invoice-doc__label">Account:</span>{" "}
                        {payment.banking.accountNumber}
                      </div>
                    </>
                  )}
                </td>
                <td className="invoice-doc__contact-cell">
                  <h2 className="invoice-doc__caption">Contact Details</h2>
                  {payment.name !== null && (
                    <div className="invoice-doc__company">{payment.name}</div>
                  )}
                  {payment.lines.map((line, index) => (
                    <div key={index}>{line}</div>
                  ))}
                  {payment.email !== null && (
                    <div className="invoice-doc__email">
                      <InvoiceScreenIcon name="envelope" size={12} />{" "}
                      {payment.email}
                    </div>
                  )}
                </td>
              </tr>
            </tbody>
          </table>
        </section>
      )}

      {view.notes !== null && (
        <section className="invoice-doc__block invoice-doc__ruled">
          <h2 className="invoice-doc__caption">Notes</h2>
          <p className="invoice-doc__notes">{view.notes}</p>
        </section>
      )}

      {view.signoff !== null && (
        <p className="invoice-doc__block invoice-doc__ruled invoice-doc__signoff">
          {view.signoff}
        </p>
      )}
    </article>
  );
}
