import type { LogSection as Section } from "../../api/log";
import { Icon } from "../../components/Icon";
import { EntryRow } from "./EntryRow";

/** A collapsible list of the log home: its toggle, then each day's caption and rows. */
export function LogSection({
  id,
  section,
  open,
  onToggle,
}: {
  id: string;
  section: Section;
  open: boolean;
  onToggle: () => void;
}) {
  return (
    <section className="log-section">
      <h2 className="log-section__heading">
        <button
          type="button"
          className="log-section__toggle"
          aria-expanded={open}
          aria-controls={id}
          onClick={onToggle}
        >
          <span className="log-caption">{section.title}</span>
          <Icon name={open ? "chevronUp" : "chevronDown"} size={16} />
        </button>
      </h2>
      {open && (
        <div id={id} className="log-groups">
          {section.groups.map((group, index) => (
            // Labels can repeat (one day apart in the list), so the index keys.
            <div key={index} className="log-group">
              <h3 className="log-group__label">{group.label}</h3>
              <ul className="entry-list">
                {group.rows.map((row) => (
                  <li key={`${row.kind}:${row.id}`}>
                    <EntryRow row={row} />
                  </li>
                ))}
              </ul>
            </div>
          ))}
        </div>
      )}
    </section>
  );
}
