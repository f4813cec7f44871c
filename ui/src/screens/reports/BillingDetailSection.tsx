import type { ReactNode } from "react";
import type { BillingDetail } from "../../api/reports";
import { BillingDetailTable } from "./BillingDetailTable";
import { ReportDetailControls, ReportDetailTable } from "./ReportDetail";

/** The year's log lines in detail with the print and export controls. */
export function BillingDetailSection({
  detail,
  printPath,
  exportControl,
}: {
  detail: BillingDetail | null;
  printPath: string;
  exportControl?: ReactNode;
}) {
  return (
    <>
      <ReportDetailControls printPath={printPath}>
        {exportControl}
      </ReportDetailControls>
      {detail === null ? (
        <p className="report-empty">Loading…</p>
      ) : detail.rows.length === 0 ? (
        <p className="report-empty">No log entries in this period</p>
      ) : (
        <ReportDetailTable countLine={detail.countLine}>
          <BillingDetailTable detail={detail} status="badge" />
        </ReportDetailTable>
      )}
    </>
  );
}
