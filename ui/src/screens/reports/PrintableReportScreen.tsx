import { useState } from "react";
import { useLiveView } from "../../api/liveView";
import {
  type BillingDetail,
  getPrintableReport,
  type InvoiceDetail,
  reportTables,
} from "../../api/reports";
import { BackLink } from "../../components/BackLink";
import { invokeHost, isDesktopHost } from "../../frame/host";
import { useRoute } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import { BillingDetailTable } from "./BillingDetailTable";
import { InvoiceDetailTable } from "./InvoiceDetailTable";
import { Icon } from "../../components/Icon";
import "./PrintableReport.css";

function whole(text: string | null, fallback: number): number {
  if (text === null || text === "") return fallback;
  const value = Number(text);
  return Number.isInteger(value) ? value : fallback;
}

/**
 * A printable detail report at /reports/print, outside the frame: the year
 * comes from the link (`fy`, `fm`, `fd`), not the profile. A toolbar that is
 * never printed, then the sheet in fixed colours.
 */
export function PrintableReportScreen() {
  const { query } = useRoute();
  const type = query.get("type") ?? "";
  const link = {
    type,
    fy: whole(query.get("fy"), 0),
    fm: whole(query.get("fm"), 4),
    fd: whole(query.get("fd"), 6),
    paidOnly: query.get("paidOnly") === "1",
  };
  const known = type === "invoices" || type === "entries";
  const key = JSON.stringify(link);
  const live = useLiveView(
    () =>
      known && link.fy !== 0
        ? getPrintableReport(link).then((view) => ({ key, view }))
        : new Promise<never>(() => {}),
    reportTables,
    { query: key },
  );
  const [error, setError] = useState<string | undefined>(undefined);

  if (!known) {
    return <p className="printable-report__message">Unknown report type</p>;
  }
  const view = live.data?.key === key ? live.data.view : undefined;
  if (!view) {
    return <p className="printable-report__message">Loading…</p>;
  }

  const print = async () => {
    setError(undefined);
    try {
      if (isDesktopHost()) {
        await invokeHost("print_page");
      } else {
        window.print();
      }
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    }
  };

  return (
    <div className="printable-report">
      <div className="printable-report__toolbar">
        <BackLink
          to={paths.reports()}
          label="Back to Reports"
          className="printable-report__back"
        />
        <span className="printable-report__title">{view.toolbarTitle}</span>
        <button
          type="button"
          className="printable-report__print"
          onClick={() => void print()}
        >
          <Icon name="printer" size={16} />
          Print / Save PDF
        </button>
      </div>
      {error !== undefined && (
        <p className="printable-report__error" role="alert">
          {error}
        </p>
      )}
      <article
        className={`printable-report__sheet printable-report__sheet--${view.type}`}
      >
        {view.company !== "" && (
          <p className="printable-report__company">{view.company}</p>
        )}
        <h1 className="printable-report__heading">{view.heading}</h1>
        <p className="printable-report__caption">{view.caption}</p>
        {view.type === "invoices" ? (
          <InvoiceDetailTable
            detail={view.table as InvoiceDetail}
            numberHeading="Invoice #"
            paidHeading="Date Paid"
          />
        ) : (
          <BillingDetailTable
            detail={view.table as BillingDetail}
            status="text"
          />
        )}
        <p className="printable-report__footer">{view.footerLine}</p>
      </article>
    </div>
  );
}
