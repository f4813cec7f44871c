import type { IncomeSummary, StatusBar } from "../../api/reports";
import { ReportIcon } from "./ReportIcon";
import { SegmentBar } from "./SegmentBar";

function statusSegments(bar: StatusBar) {
  return [
    { share: bar.paid, tone: "paid" as const },
    { share: bar.sent, tone: "sent" as const },
    { share: bar.raised, tone: "raised" as const },
  ];
}

/** What was invoiced in the year, by current status, per month and per client. */
export function IncomeSummarySection({ income }: { income: IncomeSummary }) {
  return (
    <>
      <p className="report-intro">
        Invoices raised in this financial year, grouped by their current status.
        For income received (cash basis), see Self Assessment below.
      </p>
      <div className="report-figures">
        <div className="report-figure">
          <span className="report-figure__label">Raised</span>
          <span className="report-figure__value">{income.raised}</span>
        </div>
        <div className="report-figure report-figure--sent">
          <span className="report-figure__label">Sent</span>
          <span className="report-figure__value">{income.sent}</span>
        </div>
        <div className="report-figure report-figure--paid">
          <span className="report-figure__label">Raised &amp; Paid</span>
          <span className="report-figure__value">{income.paid}</span>
        </div>
      </div>

      <h3 className="report-subheading">
        <ReportIcon name="calendar" size={16} />
        By Month
      </h3>
      <ul className="report-breakdown">
        {income.months.map((month) => (
          <li key={month.label} className="report-breakdown__item">
            <div className="report-breakdown__line">
              <span>{month.label}</span>
              <span className="report-amount">{month.amount}</span>
            </div>
            <SegmentBar segments={statusSegments(month.bar)} />
          </li>
        ))}
      </ul>
      <div className="report-total">
        <span>Total</span>
        <span className="report-amount">{income.total}</span>
      </div>

      {income.clients.length > 0 && (
        <>
          <h3 className="report-subheading">
            <ReportIcon name="users" size={16} />
            By Client
          </h3>
          <ul className="report-breakdown">
            {income.clients.map((client, index) => (
              <li key={index} className="report-breakdown__item">
                <div className="report-breakdown__line">
                  <span className="report-breakdown__name">{client.name}</span>
                  <span className="report-amount">{client.amount}</span>
                </div>
                <p className="report-breakdown__parts">
                  {client.parts.map((part) => (
                    <span
                      key={part.tone}
                      className={`report-part report-part--${part.tone}`}
                    >
                      {part.text}
                    </span>
                  ))}
                </p>
                <SegmentBar segments={statusSegments(client.bar)} />
              </li>
            ))}
          </ul>
          <div className="report-total">
            <span>Total</span>
            <span className="report-amount">{income.total}</span>
          </div>
        </>
      )}
    </>
  );
}
