import type { ReactNode } from "react";
import type { InvoiceScreenView } from "../../api/invoiceScreen";

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="invoice-section" aria-label={title}>
      <h2 className="invoice-section__title">{title}</h2>
      <div className="invoice-card">{children}</div>
    </section>
  );
}

/** "Bill to", "Dates", "Email history", "Items" and "Notes", as the server wrote them. */
export function InvoiceScreenSections({ view }: { view: InvoiceScreenView }) {
  return (
    <>
      <Section title="Bill to">
        <div className="invoice-card__block">
          <p className="invoice-bill-to__name">{view.billTo.name}</p>
          {view.billTo.lines.map((line, index) => (
            <p key={index} className="invoice-bill-to__line">
              {line}
            </p>
          ))}
        </div>
      </Section>

      <Section title="Dates">
        <dl className="invoice-dates">
          {view.dates.map((row) => (
            <div key={row.label} className="invoice-row">
              <dt className="invoice-row__label">{row.label}</dt>
              <dd className="invoice-row__value">{row.value}</dd>
            </div>
          ))}
        </dl>
      </Section>

      {view.emailHistory.length > 0 && (
        <Section title="Email history">
          <ul className="invoice-list">
            {view.emailHistory.map((email, index) => (
              <li key={index} className="invoice-email">
                <p className="invoice-email__time">{email.time}</p>
                {email.groups.map((group) => (
                  <p key={group.label} className="invoice-email__group">
                    <span className="invoice-muted">{group.label}</span>{" "}
                    {group.addresses}
                  </p>
                ))}
              </li>
            ))}
          </ul>
        </Section>
      )}

      <Section title="Items">
        <ul className="invoice-list">
          {view.items.map((item, index) => (
            <li key={index} className="invoice-item">
              <div className="invoice-item__text">
                {item.date !== "" && (
                  <p className="invoice-item__date">{item.date}</p>
                )}
                <p className="invoice-item__description">{item.description}</p>
                <p className="invoice-item__detail">{item.detail}</p>
              </div>
              <p className="invoice-item__amount">{item.amount}</p>
            </li>
          ))}
          <li className="invoice-item invoice-item--total">
            <p className="invoice-item__description">Total</p>
            <p className="invoice-item__amount">{view.total}</p>
          </li>
        </ul>
      </Section>

      {view.notes !== null && (
        <Section title="Notes">
          <p className="invoice-card__block invoice-notes">{view.notes}</p>
        </Section>
      )}
    </>
  );
}
