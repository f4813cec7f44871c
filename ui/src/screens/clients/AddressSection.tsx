import type { AddressForm } from "../../api/clients";
import { FormRow } from "./FormRow";
import { FormSection } from "./FormSection";

const lines: readonly {
  field: keyof AddressForm;
  label: string;
  placeholder?: string;
  className?: string;
}[] = [
  { field: "line1", label: "Line 1", placeholder: "123 High Street" },
  { field: "line2", label: "Line 2", placeholder: "Suite 4" },
  { field: "town", label: "Town", placeholder: "London" },
  { field: "county", label: "County", placeholder: "Surrey" },
  // Shown in capitals; the text is kept as typed.
  {
    field: "postcode",
    label: "Postcode",
    placeholder: "SW1A 1AA",
    className: "client-row__input--postcode",
  },
  { field: "country", label: "Country" },
];

export function AddressSection({
  address,
  onChange,
}: {
  address: AddressForm;
  onChange: (address: AddressForm) => void;
}) {
  return (
    <FormSection title="Address">
      <div className="client-card">
        {lines.map((line) => (
          <FormRow key={line.field} label={line.label}>
            {(id) => (
              <input
                id={id}
                className={
                  line.className
                    ? `client-row__input ${line.className}`
                    : "client-row__input"
                }
                value={address[line.field]}
                placeholder={line.placeholder}
                autoComplete="off"
                onChange={(event) =>
                  onChange({ ...address, [line.field]: event.target.value })
                }
              />
            )}
          </FormRow>
        ))}
      </div>
    </FormSection>
  );
}
