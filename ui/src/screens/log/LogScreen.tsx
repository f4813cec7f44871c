import { useState } from "react";
import { getLogHome, logTables } from "../../api/log";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { ViewError } from "../../components/ViewError";
import { HistoryLink } from "../../components/history/HistoryLink";
import { paths } from "../../frame/paths";
import { LogSection } from "./LogSection";
import "./LogScreen.css";

/** The Log tab: unbilled work and work in flight by day, the history link, and the new-entry buttons. */
export function LogScreen() {
  const { data, error } = useLiveView(getLogHome, logTables);
  // Both sections start expanded each time the screen opens.
  const [unbilledOpen, setUnbilledOpen] = useState(true);
  const [inFlightOpen, setInFlightOpen] = useState(true);

  return (
    <div className="log-screen">
      <header className="log-band log-header">
        <h1 className="log-header__title">Log</h1>
        {data && data.figures.length > 0 && (
          <p className="log-header__figures">
            {data.figures.map((figure, index) => (
              <span
                key={index}
                className={
                  figure.accent
                    ? "log-header__figure log-header__figure--accent"
                    : "log-header__figure"
                }
              >
                {figure.text}
              </span>
            ))}
          </p>
        )}
      </header>

      <div className="log-band log-screen__body">
        <ViewError error={error} />
        {data && (
          <>
            {data.unbilled ? (
              <LogSection
                id="log-unbilled"
                section={data.unbilled}
                open={unbilledOpen}
                onToggle={() => setUnbilledOpen((open) => !open)}
              />
            ) : (
              <div className="log-empty">
                <Icon
                  name="checkCircle"
                  size={56}
                  strokeWidth={1.25}
                  className="log-empty__icon"
                />
                <p className="log-empty__text">
                  Nothing unbilled — all caught up
                </p>
              </div>
            )}
            {data.inFlight && (
              <LogSection
                id="log-in-flight"
                section={data.inFlight}
                open={inFlightOpen}
                onToggle={() => setInFlightOpen((open) => !open)}
              />
            )}
          </>
        )}
      </div>

      <HistoryLink
        id="log-history"
        className="log-band log-history"
        captionClassName="log-caption"
        to={paths.logHistory()}
        label="View all logged entries"
        total={data?.totalLabel}
      />

      {data && (
        <nav className="log-band log-actions" aria-label="New entry">
          <Link
            to={paths.newEntry("time", data.today)}
            className="log-action log-action--time"
          >
            <Icon name="clock" size={20} strokeWidth={2} />
            Log Time
          </Link>
          <Link
            to={paths.newEntry("mileage", data.today)}
            className="log-action log-action--mileage"
          >
            <Icon name="car" size={20} strokeWidth={2} />
            Log Mileage
          </Link>
        </nav>
      )}
    </div>
  );
}
