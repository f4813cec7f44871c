import type { AddressForm } from "../../api/clients";
import { FormRow } from "../../components/FormRow";
import { FormSection } from "../../components/FormSection";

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
    className: "client-postcode",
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
      <div className="form-card">
        {lines.map((line) => (
          <FormRow key={line.field} label={line.label}>
            {(id) => (
              <input
                id={id}
                className={
                  line.className ? `form-input ${line.className}` : "form-input"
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
