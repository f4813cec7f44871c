import type { DonutGeometry } from "../../api/dashboard";

/** The pipeline ring: drawn from the server's dash lengths and offsets. */
export function DonutChart({ donut }: { donut: DonutGeometry }) {
  const { size, centre, radius, strokeWidth, rotation } = donut;
  return (
    <div className="donut" style={{ width: size, height: size }}>
      <svg
        width={size}
        height={size}
        viewBox={`0 0 ${size} ${size}`}
        role="img"
        aria-label={`${donut.centreLabel} ${donut.centreValue}`}
      >
        <circle
          className="donut__ring"
          cx={centre}
          cy={centre}
          r={radius}
          fill="none"
          strokeWidth={strokeWidth}
        />
        {donut.segments.map((segment) => (
          <circle
            key={segment.key}
            data-slice={segment.key}
            cx={centre}
            cy={centre}
            r={radius}
            fill="none"
            stroke={segment.colour}
            strokeWidth={strokeWidth}
            strokeDasharray={`${segment.length} ${segment.gap}`}
            strokeDashoffset={segment.offset}
            transform={`rotate(${rotation} ${centre} ${centre})`}
          />
        ))}
      </svg>
      <div className="donut__centre">
        <span className="donut__label">{donut.centreLabel}</span>
        <span className="donut__value">{donut.centreValue}</span>
      </div>
    </div>
  );
}
