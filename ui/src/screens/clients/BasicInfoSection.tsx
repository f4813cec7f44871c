import type { ClientFormRules } from "../../api/clients";
import {
  defaultLineItemFor,
  defaultLineItemPlaceholder,
} from "./clientFormEdits";
import { FormRow } from "../../components/FormRow";
import { FormSection } from "../../components/FormSection";

export interface BasicInfo {
  name: string;
  defaultDescription: string;
  phone: string;
}

export function BasicInfoSection({
  value,
  rules,
  onChange,
}: {
  value: BasicInfo;
  rules: ClientFormRules;
  onChange: (change: Partial<BasicInfo>) => void;
}) {
  return (
    <FormSection title="Basic info">
      <div className="form-card">
        <FormRow label="Name *">
          {(id) => (
            <input
              id={id}
              className="form-input"
              value={value.name}
              placeholder="Acme Corp"
              autoComplete="off"
              onChange={(event) => onChange({ name: event.target.value })}
            />
          )}
        </FormRow>
        <FormRow label="Default Line Item">
          {(id) => (
            <input
              id={id}
              className="form-input"
              value={value.defaultDescription}
              placeholder={defaultLineItemPlaceholder(value.name, rules)}
              autoComplete="off"
              onChange={(event) =>
                onChange({ defaultDescription: event.target.value })
              }
              onBlur={(event) => {
                if (event.target.value.trim() === "") {
                  onChange({
                    defaultDescription: defaultLineItemFor(value.name, rules),
                  });
                }
              }}
            />
          )}
        </FormRow>
        <FormRow label="Phone">
          {(id) => (
            <input
              id={id}
              type="tel"
              className="form-input"
              value={value.phone}
              placeholder="+44 7700 900000"
              autoComplete="off"
              onChange={(event) => onChange({ phone: event.target.value })}
            />
          )}
        </FormRow>
      </div>
    </FormSection>
  );
}
