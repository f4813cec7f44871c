import type { BilledBar, BillingSummary } from "../../api/reports";
import { ReportIcon } from "./ReportIcon";
import { SegmentBar } from "./SegmentBar";

function billedSegments(bar: BilledBar) {
  return [
    { share: bar.billed, tone: "billed" as const },
    { share: bar.unbilled, tone: "unbilled" as const },
  ];
}

/** The year's logged work, billed or not, per month and per client. */
export function BillingSummarySection({
  billing,
}: {
  billing: BillingSummary;
}) {
  return (
    <>
      <div className="report-figures report-figures--two">
        <div className="report-figure report-figure--paid">
          <span className="report-figure__label">Billed</span>
          <span className="report-figure__value">{billing.billed}</span>
        </div>
        <div className="report-figure report-figure--unbilled">
          <span className="report-figure__label">Unbilled</span>
          <span className="report-figure__value">{billing.unbilled}</span>
        </div>
      </div>

      <h3 className="report-subheading">
        <ReportIcon name="calendar" size={16} />
        By Month
      </h3>
      <ul className="report-breakdown">
        {billing.months.map((month) => (
          <li key={month.label} className="report-breakdown__item">
            <div className="report-breakdown__line">
              <span>{month.label}</span>
              <span className="report-amount">{month.amount}</span>
            </div>
            <SegmentBar segments={billedSegments(month.bar)} />
          </li>
        ))}
      </ul>
      <div className="report-total">
        <span>Total</span>
        <span className="report-amount">{billing.total}</span>
      </div>

      {billing.clients.length > 0 && (
        <>
          <h3 className="report-subheading">
            <ReportIcon name="users" size={16} />
            By Client
          </h3>
          <ul className="report-breakdown">
            {billing.clients.map((client, index) => (
              <li key={index} className="report-breakdown__item">
                <div className="report-breakdown__line report-breakdown__line--strong">
                  <span className="report-breakdown__name">{client.name}</span>
                  <span className="report-amount">{client.amount}</span>
                </div>
                {client.lines.map((line) => (
                  <div
                    key={line.label}
                    className="report-breakdown__line report-breakdown__line--detail"
                  >
                    <span>{line.label}</span>
                    <span className="report-amount">{line.value}</span>
                  </div>
                ))}
                <SegmentBar segments={billedSegments(client.bar)} />
              </li>
            ))}
          </ul>
          <div className="report-total">
            <span>Total</span>
            <span className="report-amount">{billing.total}</span>
          </div>
        </>
      )}
    </>
  );
}
