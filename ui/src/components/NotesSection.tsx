import { FormSection } from "./FormSection";

/** A record form's free-text notes, in a section of their own. */
export function NotesSection({
  value,
  placeholder,
  onChange,
}: {
  value: string;
  placeholder: string;
  onChange: (notes: string) => void;
}) {
  return (
    <FormSection title="Notes">
      <div className="form-card">
        <textarea
          className="form-notes"
          aria-label="Notes"
          rows={3}
          value={value}
          placeholder={placeholder}
          onChange={(event) => onChange(event.target.value)}
        />
      </div>
    </FormSection>
  );
}
