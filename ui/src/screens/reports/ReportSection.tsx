import type { ReactNode } from "react";
import { Icon, type IconName } from "../../components/Icon";

/**
 * One collapsible section of the reports screen: a header button with its
 * icon, title (and an optional mark beside it) and chevron, then its content
 * while open. The two summaries are drawn as larger cards.
 */
export function ReportSection({
  id,
  title,
  icon,
  open,
  onToggle,
  large = false,
  mark,
  children,
}: {
  id: string;
  title: string;
  icon: IconName;
  open: boolean;
  onToggle: () => void;
  large?: boolean;
  mark?: ReactNode;
  children: ReactNode;
}) {
  const bodyId = `report-section-body-${id}`;
  return (
    <section
      id={`section-${id}`}
      className={`report-section${large ? " report-section--large" : ""}`}
      aria-label={title}
    >
      <h2 className="report-section__heading">
        <button
          type="button"
          className="report-section__toggle"
          aria-expanded={open}
          aria-controls={bodyId}
          onClick={onToggle}
        >
          <Icon name={icon} size={18} className="report-section__icon" />
          <span className="report-section__title">{title}</span>
          {mark}
          <Icon
            name={open ? "chevronUp" : "chevronDown"}
            size={18}
            className="report-section__chevron"
          />
        </button>
      </h2>
      {open && (
        <div id={bodyId} className="report-section__body">
          {children}
        </div>
      )}
    </section>
  );
}
