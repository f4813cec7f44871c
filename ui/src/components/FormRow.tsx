import { type ReactNode, useId } from "react";
import "./Form.css";

/** One labelled row of a form card: the label on the left, the control filling the rest. */
export function FormRow({
  label,
  children,
}: {
  label: string;
  children: (id: string) => ReactNode;
}) {
  const id = useId();
  return (
    <div className="form-row">
      <label htmlFor={id} className="form-row__label">
        {label}
      </label>
      {children(id)}
    </div>
  );
}
