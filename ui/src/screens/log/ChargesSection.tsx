import type { EntryChargeOption, EntryFields } from "../../api/entries";
import { FormSection } from "../../components/FormSection";
import { withTicked } from "./entryFormEdits";

/** The chosen client's chargeable items, each ticked onto the time entry or not. */
export function ChargesSection({
  items,
  fields,
  onChange,
}: {
  items: readonly EntryChargeOption[];
  fields: EntryFields;
  onChange: (fields: EntryFields) => void;
}) {
  return (
    <FormSection title="Additional charges">
      <ul className="form-card form-card--list">
        {items.map((item) => (
          <li key={item.id}>
            <label className="entry-charge">
              <input
                type="checkbox"
                className="entry-charge__box"
                checked={fields.ticked.includes(item.id)}
                onChange={(event) =>
                  onChange(withTicked(fields, item.id, event.target.checked))
                }
              />
              <span className="entry-charge__description">
                {item.description}
              </span>
              <span className="entry-charge__amount">{item.amount}</span>
            </label>
          </li>
        ))}
      </ul>
    </FormSection>
  );
}
