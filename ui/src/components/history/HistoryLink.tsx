import { Icon } from "../Icon";
import { Link } from "../Link";
import "./HistoryLink.css";

/**
 * The "History" block at the foot of a home screen: a caption with the
 * "Filter & search" link, and a row leading to the whole history with its
 * total.
 */
export function HistoryLink({
  id,
  className,
  captionClassName,
  to,
  label,
  total,
}: {
  /** The caption's id, which labels the section. */
  id: string;
  className: string;
  captionClassName: string;
  to: string;
  label: string;
  total: string | undefined;
}) {
  return (
    <section className={`history-link ${className}`} aria-labelledby={id}>
      <div className="history-link__head">
        <h2 id={id} className={captionClassName}>
          History
        </h2>
        <Link to={to} className="link history-link__filter">
          <Icon name="sliders" size={16} />
          Filter &amp; search
        </Link>
      </div>
      <Link to={to} className="history-link__all">
        <span className="history-link__all-label">{label}</span>
        <span className="history-link__total">{total}</span>
        <Icon name="chevronRight" size={16} className="history-link__chevron" />
      </Link>
    </section>
  );
}
