import { type ReactNode, useCallback, useState } from "react";
import {
  type DashboardView,
  dashboardPath,
  dashboardTables,
  getDashboard,
} from "../../api/dashboard";
import { takeFirstView } from "../../api/inPage";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { ViewError } from "../../components/ViewError";
import { useNavigate } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import { DashboardIcon, type DashboardIconName } from "./DashboardIcon";
import { DonutChart } from "./DonutChart";
import { LineChart } from "./LineChart";
import "./Dashboard.css";

interface ChartState {
  cumulative: boolean;
  perClient: boolean;
  selected: string[];
}

/** The home screen: the current financial year at a glance. */
export function DashboardScreen() {
  const [chart, setChart] = useState<ChartState>({
    cumulative: true,
    perClient: false,
    selected: [],
  });
  const query = dashboardPath(chart);
  // The view the server wrote into the page, when the window opened here:
  // drawn at once, then replaced by the answer to the screen's own request.
  const [firstView] = useState(() => takeFirstView<DashboardView>(query));
  const fetcher = useCallback(() => getDashboard(chart), [chart]);
  const { data, error } = useLiveView(fetcher, dashboardTables, {
    query,
    initial: firstView,
  });

  return (
    <div className="dashboard">
      <header className="dashboard__header">
        <h1 className="dashboard__title">Dashboard</h1>
        {data && <p className="dashboard__year">{data.heading}</p>}
      </header>
      <ViewError error={error} />
      {data ? (
        <DashboardBody
          view={data}
          chart={chart}
          onCumulative={() =>
            setChart((state) => ({ ...state, cumulative: !state.cumulative }))
          }
          onPerClient={() =>
            setChart((state) => ({
              ...state,
              perClient: !state.perClient,
              selected: [],
            }))
          }
          onToggleClient={(clientId) =>
            setChart((state) => ({
              ...state,
              selected: state.selected.includes(clientId)
                ? state.selected.filter((id) => id !== clientId)
                : [...state.selected, clientId],
            }))
          }
        />
      ) : (
        !error && <p className="dashboard__loading">Loading…</p>
      )}
    </div>
  );
}

function DashboardBody({
  view,
  chart,
  onCumulative,
  onPerClient,
  onToggleClient,
}: {
  view: DashboardView;
  /** The switches as the user set them, ahead of the answer that follows. */
  chart: ChartState;
  onCumulative: () => void;
  onPerClient: () => void;
  onToggleClient: (clientId: string) => void;
}) {
  const navigate = useNavigate();
  const { cards, comparison } = view;
  return (
    <>
      <div className="dashboard-cards">
        <SummaryCard
          tone="paid"
          caption="Paid"
          amount={cards.paid.amount}
          onClick={() => navigate(paths.reports("invoices", false))}
        />
        <SummaryCard
          tone="outstanding"
          caption="Outstanding"
          amount={cards.outstanding.amount}
          onClick={() => navigate(paths.reports("invoices", true))}
        />
        <SummaryCard
          tone="unbilled"
          caption="Unbilled"
          amount={cards.unbilled.amount}
          onClick={() => navigate(paths.log())}
        />
      </div>

      {view.dueForInvoicing.length > 0 && (
        <Card icon="calendarClock" title="Due for Invoicing" flush>
          <ul className="dashboard-due">
            {view.dueForInvoicing.map((row) => (
              <li key={row.clientId}>
                <Link
                  to={paths.newInvoice(row.clientId)}
                  className="dashboard-due__row"
                >
                  <span className="dashboard-due__client">
                    <span className="dashboard-due__name">
                      {row.clientName}
                    </span>
                    <span
                      className={`dashboard-due__state dashboard-due__state--${row.tone}`}
                    >
                      {row.state}
                    </span>
                  </span>
                  <span className="dashboard-due__amount">
                    <span className="dashboard-due__pence">{row.unbilled}</span>
                    <span className="dashboard-due__word">unbilled</span>
                  </span>
                </Link>
              </li>
            ))}
          </ul>
        </Card>
      )}

      <Card icon="gauge" title="Pipeline">
        <div className="dashboard-pipeline">
          <DonutChart donut={view.pipeline.donut} />
          <ul className="dashboard-legend">
            {view.pipeline.slices.map((slice) => (
              <li key={slice.key} className="dashboard-legend__item">
                <span
                  className="dashboard-dot"
                  style={{ background: slice.colour }}
                />
                <span className="dashboard-legend__label">{slice.label}</span>
                <span className="dashboard-legend__value">{slice.percent}</span>
              </li>
            ))}
          </ul>
          <ul className="dashboard-amounts">
            {view.pipeline.slices.map((slice) => (
              <li key={slice.key} className="dashboard-amounts__item">
                <span>{slice.label}</span>
                <span className="dashboard-amounts__value">{slice.amount}</span>
              </li>
            ))}
          </ul>
        </div>
      </Card>

      <Card
        icon="trendingUp"
        title="Invoiced vs Last Year"
        subtitle={comparison.subtitle}
        actions={
          <>
            <Switch
              label="Cumulative"
              on={chart.cumulative}
              onToggle={onCumulative}
            />
            <Switch
              label="Per Client"
              on={chart.perClient}
              onToggle={onPerClient}
            />
          </>
        }
      >
        <LineChart chart={comparison.chart} onToggleClient={onToggleClient} />
        <div className="dashboard-totals">
          <div className="dashboard-totals__year">
            <span className="dashboard-caption">
              {comparison.current.caption}
            </span>
            <span className="dashboard-totals__current">
              {comparison.current.amount}
            </span>
          </div>
          <div className="dashboard-totals__year">
            <span className="dashboard-caption">
              {comparison.previous.caption}
            </span>
            <span className="dashboard-totals__previous">
              {comparison.previous.amount}
            </span>
          </div>
        </div>
        {comparison.change && (
          <p
            className={`dashboard-change dashboard-change--${comparison.change.rising ? "rising" : "falling"}`}
          >
            {comparison.change.text}
          </p>
        )}
      </Card>

      {view.ageing && (
        <Card icon="alertCircle" title="Outstanding Invoices">
          <div className="dashboard-ageing__bar">
            {view.ageing.buckets
              .filter((bucket) => bucket.pence > 0)
              .map((bucket) => (
                <span
                  key={bucket.key}
                  data-bucket={bucket.key}
                  className={`dashboard-ageing__segment dashboard-ageing--${bucket.key}`}
                  style={{ width: `${bucket.share}%` }}
                />
              ))}
          </div>
          <ul className="dashboard-legend">
            {view.ageing.buckets.map((bucket) => (
              <li key={bucket.key} className="dashboard-legend__item">
                <span
                  className={`dashboard-dot dashboard-ageing--${bucket.key}`}
                />
                <span className="dashboard-legend__label">{bucket.label}</span>
                <span className="dashboard-legend__value">{bucket.amount}</span>
              </li>
            ))}
          </ul>
          <Link to={paths.invoices()} className="link dashboard-view-all">
            View all invoices →
          </Link>
        </Card>
      )}

      {view.topClients.length > 0 && (
        <Card icon="users" title="Top Clients">
          <ul className="dashboard-top">
            {view.topClients.map((client) => (
              <li key={client.clientId} className="dashboard-top__client">
                <span className="dashboard-top__line">
                  <span className="dashboard-top__name">{client.name}</span>
                  <span className="dashboard-top__amount">{client.amount}</span>
                </span>
                <span className="dashboard-top__track">
                  <span
                    className="dashboard-top__bar"
                    style={{ width: `${client.share}%` }}
                  />
                </span>
              </li>
            ))}
          </ul>
        </Card>
      )}

      {view.empty && (
        <p className="dashboard-empty">
          No data yet. Log some time or create an invoice to see your dashboard
          come to life.
        </p>
      )}
    </>
  );
}

function SummaryCard({
  tone,
  caption,
  amount,
  onClick,
}: {
  tone: "paid" | "outstanding" | "unbilled";
  caption: string;
  amount: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className={`dashboard-card dashboard-card--${tone}`}
      onClick={onClick}
    >
      <span className="dashboard-card__caption">{caption}</span>
      <span className="dashboard-card__amount">{amount}</span>
    </button>
  );
}

function Card({
  icon,
  title,
  subtitle,
  actions,
  flush,
  children,
}: {
  icon: DashboardIconName | "users";
  title: string;
  subtitle?: string;
  actions?: ReactNode;
  flush?: boolean;
  children: ReactNode;
}) {
  const id = `dashboard-${title.toLowerCase().replace(/[^a-z]+/g, "-")}`;
  return (
    <section
      className={`dashboard-section${flush ? " dashboard-section--flush" : ""}`}
      aria-labelledby={id}
    >
      <div className="dashboard-section__head">
        <div>
          <h2 id={id} className="dashboard-section__title">
            {icon === "users" ? (
              <Icon name="users" size={18} />
            ) : (
              <DashboardIcon name={icon} />
            )}
            {title}
          </h2>
          {subtitle && (
            <p className="dashboard-section__subtitle">{subtitle}</p>
          )}
        </div>
        {actions && <div className="dashboard-section__actions">{actions}</div>}
      </div>
      {children}
    </section>
  );
}

function Switch({
  label,
  on,
  onToggle,
}: {
  label: string;
  on: boolean;
  onToggle: () => void;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      className={`dashboard-switch${on ? " dashboard-switch--on" : ""}`}
      onClick={onToggle}
    >
      <span className="dashboard-switch__track">
        <span className="dashboard-switch__thumb" />
      </span>
      {label}
    </button>
  );
}
