import type { InvoiceDetail } from "../../api/reports";

/** The year's invoices as a table, shared by the screen and the printable report. */
export function InvoiceDetailTable({
  detail,
  numberHeading,
  paidHeading,
}: {
  detail: InvoiceDetail;
  numberHeading: string;
  paidHeading: string;
}) {
  return (
    <table className="report-table report-table--invoices">
      <thead>
        <tr>
          <th>{numberHeading}</th>
          <th>Client</th>
          <th>Date</th>
          <th>Due</th>
          <th>Status</th>
          <th>{paidHeading}</th>
          <th className="report-table__number">Total</th>
        </tr>
      </thead>
      <tbody>
        {detail.rows.map((row, index) => (
          <tr key={index}>
            <td>{row.number}</td>
            <td>{row.client}</td>
            <td>{row.date}</td>
            <td>{row.due}</td>
            <td>{row.status}</td>
            <td>{row.paid}</td>
            <td className="report-table__number">{row.total}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr>
          <td colSpan={6}>Total</td>
          <td className="report-table__number">{detail.total}</td>
        </tr>
      </tfoot>
    </table>
  );
}
