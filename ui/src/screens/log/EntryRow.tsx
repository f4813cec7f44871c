import type { LogRow } from "../../api/log";
import { Icon } from "../../components/Icon";
import { Link } from "../../components/Link";
import { paths } from "../../frame/paths";
import { StatusPill } from "../../components/StatusPill";
import "./EntryRow.css";

/** One time or mileage entry, opening its edit route. */
export function EntryRow({ row }: { row: LogRow }) {
  return (
    <Link
      to={paths.editEntry(row.kind, row.id)}
      className="entry-row"
      data-kind={row.kind}
    >
      <span className={`entry-row__icon entry-row__icon--${row.kind}`}>
        <Icon name={row.kind === "time" ? "clock" : "car"} size={18} />
      </span>
      <span className="entry-row__text">
        <span className="entry-row__description">{row.description}</span>
        <span className="entry-row__detail">{row.detail}</span>
      </span>
      <span className="entry-row__end">
        <span className="entry-row__value">{row.value}</span>
        {row.badge && <StatusPill badge={row.badge} />}
      </span>
    </Link>
  );
}
