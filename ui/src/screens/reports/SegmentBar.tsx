export interface Segment {
  /** Percent of the year's total. */
  share: number;
  tone: "paid" | "sent" | "raised" | "billed" | "unbilled";
}

/** A thin bar of coloured segments, each as wide as its share of the year's total. */
export function SegmentBar({ segments }: { segments: Segment[] }) {
  return (
    <div className="report-bar" aria-hidden="true">
      {segments.map((segment) =>
        segment.share > 0 ? (
          <span
            key={segment.tone}
            className={`report-bar__segment report-bar__segment--${segment.tone}`}
            style={{ width: `${segment.share}%` }}
          />
        ) : null,
      )}
    </div>
  );
}
