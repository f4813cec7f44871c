interface WholeNumberInputProps {
  id?: string;
  "aria-label"?: string;
  max?: number;
  value: string;
  onChange: (value: string) => void;
}

/** A small chip for a whole, non-negative number, kept as typed. */
export function WholeNumberInput({
  id,
  "aria-label": ariaLabel,
  max,
  value,
  onChange,
}: WholeNumberInputProps) {
  return (
    <input
      id={id}
      type="number"
      inputMode="numeric"
      min={0}
      max={max}
      step={1}
      aria-label={ariaLabel}
      className="form-chip entry-number"
      value={value}
      placeholder="0"
      onChange={(event) => onChange(event.target.value)}
    />
  );
}
