import { useId } from "react";

/** A labelled date picker holding a "yyyy-MM-dd" text, or "" when cleared. */
export function DateFilter({
  label,
  value,
  onChange,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
}) {
  const id = useId();
  return (
    <div className="field">
      <label htmlFor={id} className="field__label">
        {label}
      </label>
      <input
        id={id}
        type="date"
        className="field__control"
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}
