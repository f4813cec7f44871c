import type { ReactNode } from "react";
import type { BillingDetail } from "../../api/reports";
import { Link } from "../../components/Link";
import { BillingDetailTable } from "./BillingDetailTable";
import { Icon } from "../../components/Icon";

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
      <div className="report-controls">
        <Link to={printPath} className="report-control">
          <Icon name="printer" size={16} />
          Print
        </Link>
        {exportControl}
      </div>
      {detail === null ? (
        <p className="report-empty">Loading…</p>
      ) : detail.rows.length === 0 ? (
        <p className="report-empty">No log entries in this period</p>
      ) : (
        <>
          <div className="report-table-scroll">
            <BillingDetailTable detail={detail} status="badge" />
          </div>
          <p className="report-count">{detail.countLine}</p>
        </>
      )}
    </>
  );
}
