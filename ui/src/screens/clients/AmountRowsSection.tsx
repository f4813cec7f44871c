import type { AmountRow } from "../../api/clients";
import { Icon } from "../../components/Icon";
import { newAmountRow } from "./clientFormEdits";
import { FormSection } from "../../components/FormSection";

/** How one list of priced rows (rates, chargeable items) is labelled and kept. */
export interface AmountRowsKind {
  title: string;
  /** Names the row's controls: "Rate description", "Remove rate". */
  noun: string;
  descriptionPlaceholder: string;
  /** Shown after the amount, "/hr" for rates. */
  unit?: string;
  addLabel: string;
  /** The fewest rows the list keeps; no remove button at that count. */
  minimum: number;
}

export function AmountRowsSection({
  kind,
  rows,
  readOnly,
  onChange,
}: {
  kind: AmountRowsKind;
  rows: AmountRow[];
  readOnly: boolean;
  onChange: (rows: AmountRow[]) => void;
}) {
  const edit = (id: string, change: Partial<AmountRow>) =>
    onChange(rows.map((row) => (row.id === id ? { ...row, ...change } : row)));
  const removable = !readOnly && rows.length > kind.minimum;

  return (
    <FormSection title={kind.title}>
      {rows.length > 0 && (
        <ul className="form-card form-card--list">
          {rows.map((row) => (
            <li key={row.id} className="client-amount">
              <input
                className="form-input"
                aria-label={`${kind.noun} description`}
                value={row.description}
                placeholder={kind.descriptionPlaceholder}
                autoComplete="off"
                onChange={(event) =>
                  edit(row.id, { description: event.target.value })
                }
              />
              <span className="client-amount__money">
                <span className="client-amount__affix" aria-hidden="true">
                  £
                </span>
                <input
                  type="number"
                  min={0}
                  step={0.01}
                  inputMode="decimal"
                  className="form-chip client-amount__input"
                  aria-label={`${kind.noun} amount`}
                  value={row.amount}
                  placeholder="0.00"
                  onChange={(event) =>
                    edit(row.id, { amount: event.target.value })
                  }
                />
                {kind.unit !== undefined && (
                  <span className="client-amount__affix" aria-hidden="true">
                    {kind.unit}
                  </span>
                )}
              </span>
              {removable && (
                <button
                  type="button"
                  className="client-remove"
                  aria-label={`Remove ${kind.noun.toLowerCase()}`}
                  onClick={() => onChange(rows.filter((r) => r.id !== row.id))}
                >
                  <Icon name="close" size={14} strokeWidth={2} />
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      {!readOnly && (
        <button
          type="button"
          className="client-add"
          onClick={() => onChange([...rows, newAmountRow()])}
        >
          {kind.addLabel}
        </button>
      )}
    </FormSection>
  );
}
