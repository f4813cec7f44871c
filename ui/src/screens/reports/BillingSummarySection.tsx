import type { BilledBar, BillingSummary } from "../../api/reports";
import { BreakdownLine, ReportSummary } from "./ReportSummary";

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
    <ReportSummary
      figures={[
        { label: "Billed", value: billing.billed, tone: "paid" },
        { label: "Unbilled", value: billing.unbilled, tone: "unbilled" },
      ]}
      total={billing.total}
      months={billing.months}
      clients={billing.clients}
      segments={billedSegments}
      strongClients
      clientDetail={(client) =>
        client.lines.map((line) => (
          <BreakdownLine
            key={line.label}
            label={line.label}
            amount={line.value}
            tone="detail"
          />
        ))
      }
    />
  );
}
