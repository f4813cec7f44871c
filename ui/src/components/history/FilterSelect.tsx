import { useId, useState } from "react";
import type { FilterOption } from "../../api/log";

/**
 * A labelled select over the server's options. A chosen value stays chosen
 * when a later answer no longer offers it (a status of the other setting, a
 * deleted client), so it is kept as an extra option rather than shown as
 * the first one.
 */
export function FilterSelect({
  label,
  value,
  options,
  onChange,
  className,
}: {
  label: string;
  value: string;
  options: readonly FilterOption[];
  onChange: (value: string) => void;
  className?: string;
}) {
  const id = useId();
  const [chosen, setChosen] = useState<FilterOption | undefined>(undefined);
  const shown =
    chosen !== undefined &&
    chosen.value === value &&
    !options.some((option) => option.value === value)
      ? [...options, chosen]
      : options;

  return (
    <div className={className ? `field ${className}` : "field"}>
      <label htmlFor={id} className="field__label">
        {label}
      </label>
      <select
        id={id}
        className="field__control"
        value={value}
        onChange={(event) => {
          const option = event.target.selectedOptions[0];
          setChosen({ value: event.target.value, label: option?.text ?? "" });
          onChange(event.target.value);
        }}
      >
        {shown.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </div>
  );
}
