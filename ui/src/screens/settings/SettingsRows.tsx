import { type ReactNode, useId } from "react";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";

/** A small upper-case heading over a rounded card of rows, and an optional note under it. */
export function SettingsSection({
  title,
  tone,
  note,
  anchor,
  children,
}: {
  title: string;
  tone?: "danger";
  note?: ReactNode;
  /** The section's element id, for a link that scrolls to it. */
  anchor?: string;
  children: ReactNode;
}) {
  const id = useId();
  const toneClass = tone === undefined ? "" : ` settings-section--${tone}`;
  return (
    <section
      id={anchor}
      className={`settings-section${toneClass}`}
      aria-labelledby={id}
    >
      <h2 id={id} className="settings-section__title">
        {title}
      </h2>
      <div className="settings-card">{children}</div>
      {note}
    </section>
  );
}

/** A row that opens another screen, with a chevron on the right. */
export function SettingsLinkRow({
  to,
  icon,
  children,
}: {
  to: string;
  icon?: ReactNode;
  children: ReactNode;
}) {
  return (
    <Link to={to} className="settings-row settings-row--action">
      {icon}
      <span className="settings-row__label">{children}</span>
      <Icon name="chevronRight" size={18} className="settings-row__chevron" />
    </Link>
  );
}

/** A row that runs an action in place. */
export function SettingsButtonRow({
  icon,
  tone,
  disabled,
  onClick,
  children,
}: {
  icon?: ReactNode;
  tone?: "amber" | "danger";
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  const toneClass = tone === undefined ? "" : ` settings-row--${tone}`;
  return (
    <button
      type="button"
      className={`settings-row settings-row--action${toneClass}`}
      disabled={disabled}
      onClick={onClick}
    >
      {icon}
      <span className="settings-row__label">{children}</span>
    </button>
  );
}
