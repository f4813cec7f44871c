import type { ReactNode } from "react";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";

/** The row above a detail table: "Print" to its printable page, then the section's own controls. */
export function ReportDetailControls({
  printPath,
  children,
}: {
  printPath: string;
  children?: ReactNode;
}) {
  return (
    <div className="report-controls">
      <Link to={printPath} className="report-control">
        <Icon name="printer" size={16} />
        Print
      </Link>
      {children}
    </div>
  );
}

/** A detail table that scrolls sideways when narrow, with its count line below. */
export function ReportDetailTable({
  countLine,
  children,
}: {
  countLine: string;
  children: ReactNode;
}) {
  return (
    <>
      <div className="report-table-scroll">{children}</div>
      <p className="report-count">{countLine}</p>
    </>
  );
}
