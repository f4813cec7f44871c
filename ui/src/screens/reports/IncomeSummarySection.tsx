import type { IncomeSummary, StatusBar } from "../../api/reports";
import { ReportSummary } from "./ReportSummary";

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
      <ReportSummary
        figures={[
          { label: "Raised", value: income.raised },
          { label: "Sent", value: income.sent, tone: "sent" },
          { label: "Raised & Paid", value: income.paid, tone: "paid" },
        ]}
        total={income.total}
        months={income.months}
        clients={income.clients}
        segments={statusSegments}
        clientDetail={(client) => (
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
        )}
      />
    </>
  );
}
