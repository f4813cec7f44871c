import { type ReactNode, useEffect, useRef, useState } from "react";
import { useLiveView } from "../../api/liveView";
import {
  getReports,
  reportCsvPath,
  type ReportType,
  reportTables,
} from "../../api/reports";
import { ScreenLayout } from "../../components/ScreenLayout";
import { ViewError } from "../../components/ViewError";
import { useRoute } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import { BillingDetailSection } from "./BillingDetailSection";
import { CsvExportLink } from "./CsvExportLink";
import { BillingSummarySection } from "./BillingSummarySection";
import { IncomeSummarySection } from "./IncomeSummarySection";
import { InvoiceDetailSection } from "./InvoiceDetailSection";
import { Icon, type IconName } from "../../components/Icon";
import { ReportSection } from "./ReportSection";
import { QuarterlyUpdatesSection } from "./QuarterlyUpdatesSection";
import { Sa103Section } from "./Sa103Section";
import { TaxSummarySection } from "./TaxSummarySection";
import "./Reports.css";

type SectionId =
  | "income"
  | "log"
  | "invoiceList"
  | "entryList"
  | "tax"
  | "sa103"
  | "quarterly";

/**
 * The Reports tab: one financial year at a time in six collapsible sections,
 * and a seventh of Making Tax Digital quarters for years from 2026/27.
 * `section=invoices` opens Invoice Detail and scrolls to it once loaded;
 * `unpaid` other than "1" starts with paid invoices only.
 */
export function ReportsScreen() {
  const { query } = useRoute();
  const invoicesFirst = query.get("section") === "invoices";
  const unpaidParam = query.get("unpaid");

  const [year, setYear] = useState("");
  const [includeUnpaid, setIncludeUnpaid] = useState(
    unpaidParam === null || unpaidParam === "1",
  );
  const [open, setOpen] = useState<Record<SectionId, boolean>>({
    income: true,
    log: true,
    invoiceList: invoicesFirst,
    entryList: false,
    tax: true,
    sa103: false,
    quarterly: false,
  });
  const [reopenText, setReopenText] = useState("");

  // The two detail tables are asked for only while their sections are open.
  const wanted = {
    year,
    includeUnpaid,
    billingDetail: open.entryList,
    invoiceDetail: open.invoiceList,
  };
  const { data, error } = useLiveView(() => getReports(wanted), reportTables, {
    query: JSON.stringify(wanted),
  });

  const scrolled = useRef(false);
  useEffect(() => {
    if (!data || !invoicesFirst || scrolled.current) return;
    scrolled.current = true;
    document
      .getElementById("section-invoiceList")
      ?.scrollIntoView({ behavior: "smooth", block: "start" });
  }, [data, invoicesFirst]);

  if (!data) {
    return (
      <ScreenLayout title="Reports">
        <ViewError error={error} />
        {!error && <p className="report-loading">Loading…</p>}
      </ScreenLayout>
    );
  }

  const toggle = (id: SectionId) =>
    setOpen((current) => ({ ...current, [id]: !current[id] }));
  const label = data.year.label;
  // The year just chosen shows in the picker while its figures load.
  const picked = data.years.some((option) => option.label === year)
    ? year
    : label;
  const chooseYear = (next: string) => {
    setYear(next);
    setReopenText("");
  };

  const csvExport = (type: ReportType) => (
    <CsvExportLink
      href={reportCsvPath(type, label, includeUnpaid)}
      name={data.year.files[type]}
    />
  );

  const sections: {
    id: SectionId;
    title: string;
    icon: IconName;
    large?: boolean;
    mark?: ReactNode;
    body: ReactNode;
  }[] = [
    {
      id: "income",
      title: "Income Summary",
      icon: "trendingUp",
      large: true,
      body: <IncomeSummarySection income={data.income} />,
    },
    {
      id: "log",
      title: "Billing Summary",
      icon: "receiptLines",
      large: true,
      body: <BillingSummarySection billing={data.billing} />,
    },
    {
      id: "invoiceList",
      title: "Invoice Detail",
      icon: "listDots",
      body: (
        <InvoiceDetailSection
          detail={data.invoiceDetail}
          printPath={paths.printableReport(
            "invoices",
            data.year.link,
            !includeUnpaid,
          )}
          includeUnpaid={includeUnpaid}
          onIncludeUnpaid={setIncludeUnpaid}
          exportControl={csvExport("invoices")}
        />
      ),
    },
    {
      id: "entryList",
      title: "Billing Detail",
      icon: "listDots",
      body: (
        <BillingDetailSection
          detail={data.billingDetail}
          printPath={paths.printableReport("entries", data.year.link)}
          exportControl={csvExport("entries")}
        />
      ),
    },
    {
      id: "tax",
      title: "Tax Period Summary",
      icon: "document",
      body: <TaxSummarySection tax={data.tax} />,
    },
    {
      id: "sa103",
      title: "Self Assessment (SA103)",
      icon: "clipboard",
      mark: data.sa103.closed && (
        <Icon name="lock" size={14} className="report-section__lock" />
      ),
      body: (
        <Sa103Section
          figures={data.sa103}
          label={label}
          reopenText={reopenText}
          onReopenText={setReopenText}
        />
      ),
    },
  ];
  // Making Tax Digital quarters, from the tax year 2026/27.
  if (data.quarterlyUpdates) {
    sections.push({
      id: "quarterly",
      title: "Quarterly updates",
      icon: "calendar",
      body: <QuarterlyUpdatesSection year={label} />,
    });
  }

  return (
    <ScreenLayout title="Reports">
      <ViewError error={error} />
      <select
        className="report-year-picker"
        aria-label="Financial year"
        value={picked}
        onChange={(event) => chooseYear(event.target.value)}
      >
        {data.years.map((option) => (
          <option key={option.label} value={option.label}>
            {option.caption}
          </option>
        ))}
      </select>

      <div className="report-sections">
        {sections.map(({ id, title, icon, large, mark, body }) => (
          <ReportSection
            key={id}
            id={id}
            title={title}
            icon={icon}
            large={large}
            mark={mark}
            open={open[id]}
            onToggle={() => toggle(id)}
          >
            {body}
          </ReportSection>
        ))}
      </div>
    </ScreenLayout>
  );
}
