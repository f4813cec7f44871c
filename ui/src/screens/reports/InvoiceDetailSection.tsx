import type { ReactNode } from "react";
import type { InvoiceDetail } from "../../api/reports";
import { Link } from "../../components/Link";
import { InvoiceDetailTable } from "./InvoiceDetailTable";
import { Icon } from "../../components/Icon";

/** The year's invoices with the print and export controls and "Include unpaid". */
export function InvoiceDetailSection({
  detail,
  printPath,
  includeUnpaid,
  onIncludeUnpaid,
  exportControl,
}: {
  detail: InvoiceDetail;
  printPath: string;
  includeUnpaid: boolean;
  onIncludeUnpaid: (on: boolean) => void;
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
      </div>
      {detail.rows.length === 0 ? (
        <p className="report-empty">No invoices in this period</p>
      ) : (
        <>
          <div className="report-table-scroll">
            <InvoiceDetailTable
              detail={detail}
              numberHeading="#"
              paidHeading="Paid"
            />
          </div>
          <p className="report-count">{detail.countLine}</p>
        </>
      )}
    </>
  );
}
