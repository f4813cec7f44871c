import type { TaxSummary } from "../../api/reports";

/** The tax-period summary: its caption and label–value lines. */
export function TaxSummarySection({ tax }: { tax: TaxSummary }) {
  return (
    <>
      <p className="report-caption">{tax.caption}</p>
      <dl className="report-lines">
        {tax.lines.map((line) => (
          <div
            key={line.label}
            className={`report-lines__line${line.tone ? ` report-lines__line--${line.tone}` : ""}`}
          >
            <dt>{line.label}</dt>
            <dd>{line.value}</dd>
          </div>
        ))}
      </dl>
    </>
  );
}
