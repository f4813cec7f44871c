import { useRef } from "react";
import { FormSection } from "../../components/FormSection";
import { Icon } from "../../components/Icon";
import { shownLogo } from "../../frame/logo";

/**
 * The pending logo: a preview (always an <img>, so an SVG's content never
 * joins the page), a remove button, and the picker. Nothing is stored until
 * the profile is saved.
 */
export function CompanyLogoSection({
  logo,
  disabled,
  onPick,
  onRemove,
}: {
  logo: string;
  disabled: boolean;
  onPick: (file: File) => void;
  onRemove: () => void;
}) {
  const pickerRef = useRef<HTMLInputElement>(null);
  const shown = shownLogo(logo === "" ? undefined : logo);
  return (
    <FormSection title="Logo">
      <div className="form-card company-logo">
        <div className="company-logo__preview">
          {shown ? (
            <>
              <img className="company-logo__image" src={shown} alt="Logo" />
              {!disabled && (
                <button
                  type="button"
                  className="company-logo__remove"
                  aria-label="Remove logo"
                  onClick={() => {
                    if (pickerRef.current) pickerRef.current.value = "";
                    onRemove();
                  }}
                >
                  <Icon name="close" size={12} strokeWidth={2.5} />
                </button>
              )}
            </>
          ) : (
            <span className="company-logo__empty">
              <Icon name="upload" size={20} />
            </span>
          )}
        </div>
        <div className="company-logo__actions">
          <button
            type="button"
            className="company-logo__pick"
            disabled={disabled}
            onClick={() => pickerRef.current?.click()}
          >
            {shown ? "Replace logo" : "Upload logo"}
          </button>
          <span className="company-logo__hint">PNG or SVG recommended</span>
          <input
            ref={pickerRef}
            type="file"
            accept="image/*"
            hidden
            data-testid="logo-picker"
            onChange={(event) => {
              const file = event.target.files?.[0];
              if (file) onPick(file);
            }}
          />
        </div>
      </div>
    </FormSection>
  );
}
