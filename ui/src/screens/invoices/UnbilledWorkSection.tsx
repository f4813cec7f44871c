import type { UnbilledWorkRow } from "../../api/invoices";
import { FormSection } from "../../components/FormSection";

/** One list of the client's unbilled entries, each with its tick. */
export function UnbilledWorkSection({
  title,
  rows,
  isTicked,
  onToggle,
}: {
  title: string;
  rows: readonly UnbilledWorkRow[];
  isTicked: (id: string) => boolean;
  onToggle: (id: string) => void;
}) {
  return (
    <FormSection title={title}>
      <ul className="form-card form-card--list">
        {rows.map((row) => (
          <li key={row.id}>
            <label className="unbilled-row">
              <input
                type="checkbox"
                className="unbilled-row__box"
                checked={isTicked(row.id)}
                onChange={() => onToggle(row.id)}
              />
              <span className="unbilled-row__text">
                <span className="unbilled-row__description">
                  {row.description}
                </span>
                <span className="unbilled-row__detail">{row.detail}</span>
              </span>
              <span className="unbilled-row__value">{row.value}</span>
            </label>
          </li>
        ))}
      </ul>
    </FormSection>
  );
}
