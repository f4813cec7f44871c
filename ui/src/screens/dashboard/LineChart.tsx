import type { LineChartGeometry } from "../../api/dashboard";

/**
 * The comparison chart in its 320 × 160 drawing, scaled to the full width.
 * Every coordinate comes from the server; opacity changes fade over 200 ms.
 */
export function LineChart({
  chart,
  onToggleClient,
}: {
  chart: LineChartGeometry;
  onToggleClient: (clientId: string) => void;
}) {
  return (
    <div className="line-chart">
      <svg
        className="line-chart__drawing"
        viewBox={`0 0 ${chart.width} ${chart.height}`}
        preserveAspectRatio="xMidYMid meet"
        role="img"
        aria-label="Invoiced value by month"
      >
        {chart.grid.map((line) => (
          <line
            key={line.y}
            className="line-chart__grid"
            x1={line.x1}
            x2={line.x2}
            y1={line.y}
            y2={line.y}
            strokeWidth={1}
            strokeDasharray={line.dashed ? "2 2" : undefined}
          />
        ))}
        {chart.series.map((series) => (
          <polyline
            key={series.label + series.clientId + String(series.dashed)}
            className="line-chart__series"
            data-series={series.label}
            points={series.points}
            fill="none"
            stroke={series.colour}
            strokeWidth={series.strokeWidth}
            strokeLinecap="round"
            strokeLinejoin="round"
            strokeDasharray={series.dashed ? "4 3" : undefined}
            style={{ opacity: series.opacity }}
          />
        ))}
        {chart.labels.map((label) => (
          <text
            key={label.x}
            className="line-chart__label"
            x={label.x}
            y={label.y}
            textAnchor="middle"
            fontSize={9}
          >
            {label.text}
          </text>
        ))}
      </svg>
      {chart.legend && (
        <ul className="line-chart__legend">
          {chart.legend.map((entry) => (
            <li key={entry.label} className="line-chart__legend-item">
              <span
                className="line-chart__swatch"
                style={{
                  background: entry.colour,
                  opacity: entry.dashed ? 0.6 : 1,
                }}
              />
              {entry.label}
            </li>
          ))}
        </ul>
      )}
      {chart.clientLegend && (
        <div className="line-chart__clients">
          {chart.clientLegend.map((client) => (
            <button
              key={client.clientId}
              type="button"
              className="line-chart__client"
              aria-pressed={client.selected}
              style={{ opacity: client.opacity }}
              onClick={() => onToggleClient(client.clientId)}
            >
              {client.hasCurrent && (
                <span
                  className="line-chart__bar"
                  style={{ background: client.colour }}
                />
              )}
              {client.hasPrevious && (
                <span
                  className="line-chart__bar line-chart__bar--previous"
                  style={{ borderColor: client.colour }}
                />
              )}
              {client.name}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
