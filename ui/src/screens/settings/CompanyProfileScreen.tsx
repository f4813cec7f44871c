import { type FormEvent, useEffect, useRef, useState } from "react";
import { toApiError } from "../../api/client";
import {
  type CompanyFields,
  type CompanyProfileView,
  getCompanyProfile,
  saveCompanyProfile,
} from "../../api/company";
import { useLiveView } from "../../api/liveView";
import { BackLink } from "../../components/BackLink";
import { FormRow } from "../../components/FormRow";
import { FormSection } from "../../components/FormSection";
import { LeaseGate } from "../../components/LeaseGate";
import { StoreReplacedNotice } from "../../components/StoreReplacedNotice";
import { useLeaseGate } from "../../components/useLeaseGate";
import { useStoreReplacedNotice } from "../../components/useStoreReplacedNotice";
import { ViewError } from "../../components/ViewError";
import { paths } from "../../frame/paths";
import { CompanyLogoSection } from "./CompanyLogoSection";
import "../../components/Form.css";
import "./CompanyProfile.css";

const savedForMs = 2000;
const months = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];
const days = Array.from({ length: 28 }, (_, index) => index + 1);
const signaturePlaceholder =
  "Kind regards,\nJane Smith\njane@acme.co.uk\n07700 900123";

interface Working {
  /** The view these edits were made on. */
  base: CompanyProfileView;
  fields: CompanyFields;
  logo: string;
  /** Set when the store was replaced under the edits: they stay over any newer view until saved. */
  kept: boolean;
  /** Set once the edits are saved: the next view, the saved profile, replaces them. */
  saved: boolean;
}

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error("The file could not be read."));
    reader.readAsDataURL(file);
  });
}

function sameFields(a: CompanyFields, b: CompanyFields): boolean {
  return (Object.keys(a) as (keyof CompanyFields)[]).every(
    (key) => a[key] === b[key],
  );
}

/** Whether two answers hold the same stored profile; a fetch after a reconnection often does. */
function sameProfile(a: CompanyProfileView, b: CompanyProfileView): boolean {
  return sameFields(a.form, b.form) && a.logoDataUrl === b.logoDataUrl;
}

/** Whether the working copy holds changes to the profile it was made on. */
function differs(working: Working): boolean {
  return (
    !sameFields(working.fields, working.base.form) ||
    working.logo !== working.base.logoDataUrl
  );
}

/**
 * The working copy shown over `view`: the edits while they were made on it,
 * on the same stored profile, or kept over a replaced store (as long as they
 * still change something); otherwise the stored profile itself.
 */
function workingOver(
  view: CompanyProfileView,
  working: Working | undefined,
): Working {
  const stored = {
    base: view,
    fields: view.form,
    logo: view.logoDataUrl,
    kept: false,
    saved: false,
  };
  if (working === undefined || working.base === view) return working ?? stored;
  if (working.saved) return stored;
  const rebased = { ...working, base: view };
  if (sameProfile(working.base, view)) return rebased;
  return working.kept && differs(rebased) ? rebased : stored;
}

/**
 * Edits the company profile behind the edit lease. The working copy follows
 * the stored profile whenever it changes (unsaved edits are dropped, but not
 * by a fetch that answers the same profile), except when the whole store was
 * replaced: then the edits stay, with a notice, until saved. The server trims,
 * drops what is empty and checks the logo.
 */
export function CompanyProfileScreen() {
  const live = useLiveView(getCompanyProfile, ["companyProfile"]);
  const view = live.data;
  const gate = useLeaseGate(view === undefined ? undefined : true);
  const locked = gate.isReadOnly;
  const [working, setWorking] = useState<Working | undefined>(undefined);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState<string | undefined>(undefined);
  const savedTimer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(savedTimer.current), []);

  const current = view && workingOver(view, working);
  const changed = current !== undefined && differs(current);
  const replaced = useStoreReplacedNotice(changed);
  useEffect(() => {
    if (replaced) setWorking((latest) => latest && { ...latest, kept: true });
  }, [replaced]);

  const edit = (change: Partial<CompanyFields>) => {
    if (!current) return;
    setWorking({
      ...current,
      fields: { ...current.fields, ...change },
      saved: false,
    });
  };

  const pick = (file: File) => {
    if (!view || !current) return;
    if (file.size > view.logoLimit.bytes) {
      setError(view.logoLimit.message);
      return;
    }
    setError(undefined);
    readAsDataUrl(file).then(
      (logo) =>
        setWorking((latest) => ({
          ...workingOver(view, latest),
          logo,
          saved: false,
        })),
      (failure: unknown) => setError(toApiError(failure).message),
    );
  };

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!current || locked || saving || !changed) return;
    setSaving(true);
    setError(undefined);
    window.clearTimeout(savedTimer.current);
    try {
      await saveCompanyProfile(current.fields, current.logo, gate.ticket);
    } catch (failure) {
      setSaving(false);
      gate.noteRefusal(failure);
      setError(toApiError(failure).message);
      return;
    }
    setWorking((latest) => latest && { ...latest, kept: false, saved: true });
    setSaving(false);
    setSaved(true);
    savedTimer.current = window.setTimeout(() => setSaved(false), savedForMs);
  };

  const text = (
    label: string,
    key: keyof CompanyFields,
    placeholder?: string,
    type = "text",
    className = "",
  ) => (
    <FormRow label={label}>
      {(id) => (
        <input
          id={id}
          type={type}
          className={`form-input ${className}`}
          value={current ? String(current.fields[key]) : ""}
          placeholder={placeholder}
          onChange={(event) => edit({ [key]: event.target.value })}
        />
      )}
    </FormRow>
  );

  return (
    <div className="form-screen company-profile">
      <header className="form-header">
        <BackLink to={paths.settings()} label="Back to Settings" />
        <h1 className="form-header__title">Company Profile</h1>
      </header>

      {!current ? (
        <ViewError error={live.error} />
      ) : (
        <LeaseGate gate={gate}>
          <form className="form" noValidate onSubmit={(e) => void save(e)}>
            <StoreReplacedNotice shown={replaced} />
            <fieldset className="form__fields" disabled={locked}>
              <CompanyLogoSection
                logo={current.logo}
                disabled={locked}
                onPick={pick}
                onRemove={() =>
                  setWorking({ ...current, logo: "", saved: false })
                }
              />
              <FormSection title="Company info">
                <div className="form-card">
                  {text("Name", "name", "Acme Ltd")}
                  {text("Email", "email", "accounts@acme.co.uk", "email")}
                </div>
              </FormSection>
              <FormSection title="Address">
                <div className="form-card">
                  {text("Line 1", "line1", "123 High Street")}
                  {text("Line 2", "line2", "Suite 4")}
                  {text("Town", "town", "London")}
                  {text("County", "county", "Surrey")}
                  {text(
                    "Postcode",
                    "postcode",
                    "SW1A 1AA",
                    "text",
                    "company-profile__postcode",
                  )}
                  {text("Country", "country")}
                </div>
              </FormSection>
              <FormSection title="Payment terms">
                <div className="form-card">
                  {text("Terms", "paymentTerms", "Payment due within 30 days")}
                  {text(
                    "Sign-off",
                    "signoffMessage",
                    "Thank you for your business.",
                  )}
                </div>
              </FormSection>
              <FormSection title="Financial year">
                <div className="form-card">
                  <FormRow label="Starts on">
                    {(id) => (
                      <span className="company-profile__year-start">
                        <select
                          id={id}
                          aria-label="Start day"
                          className="form-input form-select"
                          value={current.fields.fyDay}
                          onChange={(event) =>
                            edit({ fyDay: Number(event.target.value) })
                          }
                        >
                          {days.map((day) => (
                            <option key={day} value={day}>
                              {day}
                            </option>
                          ))}
                        </select>
                        <select
                          aria-label="Start month"
                          className="form-input form-select"
                          value={current.fields.fyMonth}
                          onChange={(event) =>
                            edit({ fyMonth: Number(event.target.value) })
                          }
                        >
                          {months.map((month, index) => (
                            <option key={month} value={index + 1}>
                              {month}
                            </option>
                          ))}
                        </select>
                      </span>
                    )}
                  </FormRow>
                </div>
                <p className="company-profile__note">
                  UK tax year starts 6 April. Change this if your accounting
                  year differs.
                </p>
              </FormSection>
              <FormSection title="Email">
                <div className="form-card">
                  <FormRow label="Signature">
                    {(id) => (
                      <textarea
                        id={id}
                        className="form-notes company-profile__signature"
                        rows={4}
                        value={current.fields.emailSignature}
                        placeholder={signaturePlaceholder}
                        onChange={(event) =>
                          edit({ emailSignature: event.target.value })
                        }
                      />
                    )}
                  </FormRow>
                </div>
              </FormSection>
              <FormSection title="Bank details">
                <div className="form-card">
                  {text("Bank name", "bankName", "Barclays")}
                  {text("Sort code", "sortCode", "12-34-56")}
                  {text("Account no.", "accountNumber", "12345678")}
                </div>
              </FormSection>
            </fieldset>

            <div aria-live="polite">
              {saved && <p className="company-profile__saved">Saved</p>}
            </div>
            {error !== undefined && (
              <p className="view-error" role="alert">
                {error}
              </p>
            )}
            {!locked && (
              <div className="form__bar">
                <button
                  type="submit"
                  className="button button--primary form__save"
                  disabled={saving || !changed}
                >
                  {saving ? "Saving…" : "Save Changes"}
                </button>
              </div>
            )}
          </form>
        </LeaseGate>
      )}
    </div>
  );
}
