import type {
  EntryClientOption,
  EntryFields,
  EntryFormView,
} from "../../api/entries";
import { FormRow } from "../../components/FormRow";
import { withClient, withDescriptionFilled } from "./entryFormEdits";
import { WholeNumberInput } from "./WholeNumberInput";

/** The entry itself: date, client, rate, description and the hours or miles. */
export function EntryDetailsSection({
  view,
  client,
  fields,
  onChange,
}: {
  view: EntryFormView;
  /** The chosen client, if any. */
  client: EntryClientOption | undefined;
  fields: EntryFields;
  onChange: (fields: EntryFields) => void;
}) {
  const isTime = view.kind === "time";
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
      <FormRow label="Client *">
        {(id) => (
          <select
            id={id}
            className="form-input form-select"
            value={fields.clientId}
            onChange={(event) =>
              onChange(withClient(fields, event.target.value, view))
            }
          >
            <option value="">Select client…</option>
            {view.clients.map((option) => (
              <option key={option.id} value={option.id}>
                {option.name}
              </option>
            ))}
          </select>
        )}
      </FormRow>
      {isTime && client && client.rates.length > 1 && (
        <FormRow label="Rate *">
          {(id) => (
            <select
              id={id}
              className="form-input form-select"
              value={fields.rateId}
              onChange={(event) =>
                onChange({ ...fields, rateId: event.target.value })
              }
            >
              {client.rates.map((rate) => (
                <option key={rate.id} value={rate.id}>
                  {rate.label}
                </option>
              ))}
            </select>
          )}
        </FormRow>
      )}
      <FormRow label="Description *">
        {(id) => (
          <input
            id={id}
            className="form-input"
            value={fields.description}
            placeholder="What did you do?"
            onChange={(event) =>
              onChange({ ...fields, description: event.target.value })
            }
            onBlur={() => onChange(withDescriptionFilled(fields, view))}
          />
        )}
      </FormRow>
      {isTime ? (
        <FormRow label="Duration *">
          {(id) => (
            <span className="entry-amounts">
              <WholeNumberInput
                id={id}
                aria-label="Hours"
                value={fields.hours}
                onChange={(hours) => onChange({ ...fields, hours })}
              />
              <span className="entry-unit">h</span>
              <WholeNumberInput
                aria-label="Minutes"
                max={59}
                value={fields.minutes}
                onChange={(minutes) => onChange({ ...fields, minutes })}
              />
              <span className="entry-unit">min</span>
            </span>
          )}
        </FormRow>
      ) : (
        <FormRow label="Miles *">
          {(id) => (
            <span className="entry-amounts">
              <WholeNumberInput
                id={id}
                value={fields.miles}
                onChange={(miles) => onChange({ ...fields, miles })}
              />
              <span className="entry-unit">mi</span>
            </span>
          )}
        </FormRow>
      )}
    </div>
  );
}
