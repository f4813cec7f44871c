import type { InvoiceRow as Row } from "../../api/invoices";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { StatusPill } from "../../components/StatusPill";
import { paths } from "../../frame/paths";
import "./InvoiceRow.css";

/** One invoice in a list, tinted by its status, opening the invoice. */
export function InvoiceRow({ row }: { row: Row }) {
  return (
    <Link
      to={paths.invoice(row.id)}
      className={`invoice-row invoice-row--${row.tint}`}
      data-status={row.tint}
    >
      <span className="invoice-row__text">
        <span className="invoice-row__head">
          <span className="invoice-row__number">{row.number}</span>
          <StatusPill badge={row.badge} />
        </span>
        <span className="invoice-row__detail">{row.detail}</span>
      </span>
      <span className="invoice-row__amount">{row.amount}</span>
      <Icon name="chevronRight" size={16} className="invoice-row__chevron" />
    </Link>
  );
}

/** Invoice rows in a card. */
export function InvoiceRows({ rows }: { rows: readonly Row[] }) {
  return (
    <ul className="invoice-list">
      {rows.map((row) => (
        <li key={row.id}>
          <InvoiceRow row={row} />
        </li>
      ))}
    </ul>
  );
}
