import type { ReactNode } from "react";
import type { InvoiceDetail } from "../../api/reports";
import { InvoiceDetailTable } from "./InvoiceDetailTable";
import { ReportDetailControls, ReportDetailTable } from "./ReportDetail";

/** The year's invoices with the print and export controls and "Include unpaid". */
export function InvoiceDetailSection({
  detail,
  printPath,
  includeUnpaid,
  onIncludeUnpaid,
  exportControl,
}: {
  detail: InvoiceDetail | null;
  printPath: string;
  includeUnpaid: boolean;
  onIncludeUnpaid: (on: boolean) => void;
  exportControl?: ReactNode;
}) {
  return (
    <>
      <ReportDetailControls printPath={printPath}>
        {exportControl}
        <label className="report-switch">
          <span>Include unpaid</span>
          <input
            type="checkbox"
            role="switch"
            className="report-switch__input"
            checked={includeUnpaid}
            onChange={(event) => onIncludeUnpaid(event.target.checked)}
          />
        </label>
      </ReportDetailControls>
      {detail === null ? (
        <p className="report-empty">Loading…</p>
      ) : detail.rows.length === 0 ? (
        <p className="report-empty">No invoices in this period</p>
      ) : (
        <ReportDetailTable countLine={detail.countLine}>
          <InvoiceDetailTable
            detail={detail}
            numberHeading="#"
            paidHeading="Paid"
          />
        </ReportDetailTable>
      )}
    </>
  );
}
