import type { ReactNode } from "react";
import type { MonthAmount } from "../../api/reports";
import { Icon } from "../../components/Icon";
import { type Segment, SegmentBar } from "./SegmentBar";

export interface SummaryFigure {
  label: string;
  value: string;
  tone?: "sent" | "paid" | "unbilled";
}

interface SummaryClient<Bar> {
  name: string;
  amount: string;
  bar: Bar;
}

/**
 * The body of a summary card: its headline figures, then the year's total by
 * month and, when any client has some, by client, each row with its coloured
 * bar. `clientDetail` draws what a client's row shows under its name.
 */
export function ReportSummary<Bar, Client extends SummaryClient<Bar>>({
  figures,
  total,
  months,
  clients,
  segments,
  clientDetail,
  strongClients = false,
}: {
  figures: SummaryFigure[];
  total: string;
  months: MonthAmount<Bar>[];
  clients: Client[];
  segments: (bar: Bar) => Segment[];
  clientDetail: (client: Client) => ReactNode;
  strongClients?: boolean;
}) {
  return (
    <>
      <div
        className={`report-figures${figures.length === 2 ? " report-figures--two" : ""}`}
      >
        {figures.map((figure) => (
          <div
            key={figure.label}
            className={`report-figure${figure.tone ? ` report-figure--${figure.tone}` : ""}`}
          >
            <span className="report-figure__label">{figure.label}</span>
            <span className="report-figure__value">{figure.value}</span>
          </div>
        ))}
      </div>

      <Breakdown icon="calendar" title="By Month" total={total}>
        {months.map((month) => (
          <li key={month.label} className="report-breakdown__item">
            <BreakdownLine label={month.label} amount={month.amount} />
            <SegmentBar segments={segments(month.bar)} />
          </li>
        ))}
      </Breakdown>

      {clients.length > 0 && (
        <Breakdown icon="users" title="By Client" total={total}>
          {clients.map((client, index) => (
            <li key={index} className="report-breakdown__item">
              <BreakdownLine
                label={client.name}
                labelClass="report-breakdown__name"
                amount={client.amount}
                tone={strongClients ? "strong" : undefined}
              />
              {clientDetail(client)}
              <SegmentBar segments={segments(client.bar)} />
            </li>
          ))}
        </Breakdown>
      )}
    </>
  );
}

function Breakdown({
  icon,
  title,
  total,
  children,
}: {
  icon: "calendar" | "users";
  title: string;
  total: string;
  children: ReactNode;
}) {
  return (
    <>
      <h3 className="report-subheading">
        <Icon name={icon} size={16} />
        {title}
      </h3>
      <ul className="report-breakdown">{children}</ul>
      <div className="report-total">
        <span>Total</span>
        <span className="report-amount">{total}</span>
      </div>
    </>
  );
}

/** A label and its amount on one line of a breakdown. */
export function BreakdownLine({
  label,
  labelClass,
  amount,
  tone,
}: {
  label: string;
  labelClass?: string;
  amount: string;
  tone?: "strong" | "detail";
}) {
  return (
    <div
      className={`report-breakdown__line${tone ? ` report-breakdown__line--${tone}` : ""}`}
    >
      <span className={labelClass}>{label}</span>
      <span className="report-amount">{amount}</span>
    </div>
  );
}
