import { useEffect, useRef, useState } from "react";
import { useLiveView } from "../../api/liveView";
import {
  getQuarterly,
  markQuarterShown,
  quarterFilePath,
  type QuarterUpdate,
  reportTables,
} from "../../api/reports";
import { Icon } from "../../components/Icon";
import { ViewError } from "../../components/ViewError";

/** The pause before fetching again after an export, which the server keeps as shown. */
const afterExportMs = 1000;

/**
 * The Making Tax Digital quarters of the selected year: a column per quarter
 * with its dates, deadline and cumulative figures, its two update files, and a
 * notice for each ended quarter whose figures changed since they were shown.
 * Fetched only while the section is open, since showing a quarter is kept.
 */
export function QuarterlyUpdatesSection({ year }: { year: string }) {
  // What was shown lives in the device's preferences, which no table change
  // announces: a mark or an export fetches again by moving this counter.
  const [round, setRound] = useState(0);
  const { data, error } = useLiveView(() => getQuarterly(year), reportTables, {
    query: `${year}\n${round}`,
  });
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  if (!data) {
    return (
      <>
        <ViewError error={error} />
        {!error && <p className="report-loading">Loading…</p>}
      </>
    );
  }

  const again = () => setRound((value) => value + 1);
  const exported = () => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(again, afterExportMs);
  };
  const markSeen = async (quarter: QuarterUpdate) => {
    try {
      await markQuarterShown(data.year, quarter.number);
    } finally {
      again();
    }
  };
  const changed = data.quarters.filter((quarter) => quarter.changed !== null);

  return (
    <>
      <ViewError error={error} />
      <p className="report-caption">{data.caption}</p>
      <p className="report-intro">{data.intro}</p>
      {data.notes.map((note) => (
        <div key={note} className="report-notice" role="note">
          <Icon name="info" size={16} className="report-notice__icon" />
          <p>{note}</p>
        </div>
      ))}

      {changed.map((quarter) => (
        <div
          key={quarter.number}
          className="report-notice quarterly-changed"
          role="status"
        >
          <Icon name="warning" size={16} className="report-notice__icon" />
          <div>
            <p>
              <strong>
                {quarter.title} ({quarter.dates}): {quarter.changed!.text}
              </strong>
            </p>
            <ul className="quarterly-changed__lines">
              {quarter.changed!.lines.map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
            <button
              type="button"
              className="report-control"
              onClick={() => void markSeen(quarter)}
            >
              {quarter.changed!.seenLabel}
            </button>
          </div>
        </div>
      ))}

      <div className="report-table-scroll">
        <table className="report-table quarterly-table">
          <thead>
            <tr>
              <th scope="col">{data.headings.figure}</th>
              {data.quarters.map((quarter) => (
                <th
                  key={quarter.number}
                  scope="col"
                  className={`quarterly-quarter quarterly-quarter--${quarter.state}`}
                >
                  <span className="quarterly-quarter__title">
                    {quarter.title}
                    {quarter.changed !== null && (
                      <span className="quarterly-quarter__changed">
                        {data.headings.changed}
                      </span>
                    )}
                  </span>
                  <span className="quarterly-quarter__line">
                    {quarter.dates}
                  </span>
                  <span className="quarterly-quarter__line">
                    {quarter.covers}
                  </span>
                  <span className="quarterly-quarter__deadline">
                    {quarter.deadline}
                  </span>
                  <span className="quarterly-quarter__state">
                    {quarter.stateText}
                  </span>
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {data.lines.map((line, index) => (
              <tr
                key={line.box}
                className={line.field === "" ? "quarterly-total" : undefined}
              >
                <th scope="row">
                  <span className="quarterly-line">
                    <span className="sa103-box">{line.box}</span>
                    <span className="quarterly-line__text">
                      <span className="quarterly-line__label">
                        {line.label}
                      </span>
                      {line.field !== "" && (
                        <code className="quarterly-line__field">
                          {line.field}
                        </code>
                      )}
                    </span>
                  </span>
                </th>
                {data.quarters.map((quarter) => (
                  <td key={quarter.number} className="quarterly-amount">
                    {quarter.amounts?.[index] ?? "—"}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th scope="row">{data.headings.export}</th>
              {data.quarters.map((quarter) => (
                <td key={quarter.number} className="quarterly-files">
                  {quarter.files !== null && (
                    <>
                      {(["csv", "json"] as const).map((type) => (
                        <a
                          key={type}
                          className="report-control"
                          href={quarterFilePath(
                            data.year,
                            quarter.number,
                            type,
                          )}
                          download={quarter.files![type]}
                          aria-label={`${quarter.title} ${type.toUpperCase()}`}
                          title={quarter.files![type]}
                          onClick={exported}
                        >
                          <Icon name="download" size={14} />
                          {type.toUpperCase()}
                        </a>
                      ))}
                    </>
                  )}
                </td>
              ))}
            </tr>
          </tfoot>
        </table>
      </div>
    </>
  );
}
