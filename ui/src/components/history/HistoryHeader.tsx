import { Icon } from "../Icon";
import { BackLink } from "../BackLink";
import "./HistoryScreen.css";

interface HistoryHeaderProps {
  /** Where the back arrow leads, and what it says to assistive technology. */
  back: string;
  backLabel: string;
  title: string;
  /** The id of the filter panel the toggle opens. */
  panelId: string;
  panelOpen: boolean;
  onTogglePanel: () => void;
  /** Shown in a small circle on the toggle when above 0. */
  activeFilterCount: number;
}

/** A history screen's header: back arrow, title and the filter toggle with its count. */
export function HistoryHeader({
  back,
  backLabel,
  title,
  panelId,
  panelOpen,
  onTogglePanel,
  activeFilterCount,
}: HistoryHeaderProps) {
  return (
    <header className="log-history-header">
      <BackLink to={back} label={backLabel} />
      <h1 className="log-history-header__title">{title}</h1>
      <button
        type="button"
        className="icon-button log-history-header__filters"
        aria-label="Filters"
        aria-expanded={panelOpen}
        aria-controls={panelId}
        onClick={onTogglePanel}
      >
        <Icon name="sliders" size={20} />
        {activeFilterCount > 0 && (
          <span className="log-history-header__count">{activeFilterCount}</span>
        )}
      </button>
    </header>
  );
}
