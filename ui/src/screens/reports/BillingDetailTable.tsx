import type { BillingDetail } from "../../api/reports";
import { StatusPill } from "../../components/StatusPill";

/**
 * The year's time, charge and mileage rows as a table, shared by the screen
 * (status as a badge) and the printable report (status as plain text).
 */
export function BillingDetailTable({
  detail,
  status,
}: {
  detail: BillingDetail;
  status: "badge" | "text";
}) {
  return (
    <table className="report-table report-table--entries">
      <thead>
        <tr>
          <th>Date</th>
          <th>Type</th>
          <th>Client</th>
          <th>Description</th>
          <th className="report-table__number">Qty</th>
          <th className="report-table__number">Rate</th>
          <th className="report-table__number">Value</th>
          <th>Status</th>
          <th>Invoice</th>
        </tr>
      </thead>
      <tbody>
        {detail.rows.map((row, index) => (
          <tr
            key={index}
            className={row.charge ? "report-table__charge" : undefined}
          >
            <td>{row.date}</td>
            <td>{row.type}</td>
            <td>{row.client}</td>
            <td className="report-table__description" title={row.description}>
              {row.description}
            </td>
            <td className="report-table__number">{row.quantity}</td>
            <td className="report-table__number">{row.rate}</td>
            <td className="report-table__number">{row.value}</td>
            <td>
              {status === "badge" ? (
                <StatusPill badge={row.badge} />
              ) : (
                row.badge.label
              )}
            </td>
            <td>{row.invoice}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr>
          <td colSpan={6}>Total</td>
          <td className="report-table__number">{detail.total}</td>
          <td />
          <td />
        </tr>
      </tfoot>
    </table>
  );
}
