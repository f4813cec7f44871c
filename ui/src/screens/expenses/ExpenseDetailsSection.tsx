import type { ExpenseFields, ExpenseFormView } from "../../api/expenses";
import { FormRow } from "../../components/FormRow";

/** The expense itself: date, amount, category and description. */
export function ExpenseDetailsSection({
  view,
  fields,
  onChange,
}: {
  view: ExpenseFormView;
  fields: ExpenseFields;
  onChange: (fields: ExpenseFields) => void;
}) {
  return (
    <div className="form-card">
      <FormRow label="Date">
        {(id) => (
          <input
            id={id}
            type="date"
            className="form-input"
            value={fields.date}
            onChange={(event) =>
              onChange({ ...fields, date: event.target.value })
            }
          />
        )}
      </FormRow>
      <FormRow label="Amount *">
        {(id) => (
          <span className="expense-amount">
            <span className="expense-amount__prefix" aria-hidden="true">
              £
            </span>
            <input
              id={id}
              type="number"
              className="form-input"
              min={0}
              step={0.01}
              inputMode="decimal"
              placeholder="0.00"
              value={fields.amount}
              onChange={(event) =>
                onChange({ ...fields, amount: event.target.value })
              }
            />
          </span>
        )}
      </FormRow>
      <FormRow label="Category *">
        {(id) => (
          <select
            id={id}
            className="form-input form-select"
            value={fields.category}
            onChange={(event) =>
              onChange({ ...fields, category: event.target.value })
            }
          >
            {view.categories.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </select>
        )}
      </FormRow>
      <FormRow label="Description *">
        {(id) => (
          <input
            id={id}
            type="text"
            className="form-input"
            placeholder="What was this for?"
            value={fields.description}
            onChange={(event) =>
              onChange({ ...fields, description: event.target.value })
            }
          />
        )}
      </FormRow>
    </div>
  );
}
