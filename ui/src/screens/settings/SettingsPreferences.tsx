import { useEffect, useId, useRef, useState } from "react";
import { toApiError } from "../../api/client";
import {
  type QuarterPeriods,
  type SettingsView,
  type ThemePreference,
  setDetailedEntryStatus,
  setMileageRate,
  setQuarterlyPeriods,
  setTheme,
} from "../../api/settings";
import { Icon } from "../../components/Icon";
import { SettingsSection } from "./SettingsRows";

const savedForMs = 2000;
const themes: readonly { value: ThemePreference; label: string }[] = [
  { value: "system", label: "System" },
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
];

type RateStatus =
  | { kind: "idle" }
  | { kind: "syncing" }
  | { kind: "saved" }
  | { kind: "failed"; message: string };

/** Applies a theme at once: the script in index.html follows the attribute (and the system for "system"). */
function applyTheme(theme: ThemePreference) {
  document.documentElement.setAttribute("data-theme-preference", theme);
}

/**
 * The "Mileage", "Making Tax Digital" and "Display" sections. The rate field
 * keeps what is typed and is saved when it loses focus (the server reads the
 * text and ignores what is no rate above 0); the theme applies at once; the
 * switch and the quarterly periods write at once.
 */
export function SettingsPreferences({ view }: { view: SettingsView }) {
  const rateId = useId();
  const [rateText, setRateText] = useState(String(view.mileageRateInPence));
  const [status, setStatus] = useState<RateStatus>({ kind: "idle" });
  const [theme, setChosenTheme] = useState<ThemePreference>(view.theme);
  const [detailed, setDetailed] = useState<boolean | undefined>(undefined);
  const [periods, setPeriods] = useState<QuarterPeriods | undefined>(undefined);
  const [periodsFailure, setPeriodsFailure] = useState<string | null>(null);
  const savedTimer = useRef<number | undefined>(undefined);

  // The field follows the stored rate whenever it changes.
  useEffect(() => {
    setRateText(String(view.mileageRateInPence));
  }, [view.mileageRateInPence]);
  useEffect(() => setDetailed(undefined), [view.detailedEntryStatus]);
  useEffect(() => setPeriods(undefined), [view.quarterlyPeriods.value]);
  useEffect(() => () => window.clearTimeout(savedTimer.current), []);

  const saveRate = async () => {
    window.clearTimeout(savedTimer.current);
    setStatus({ kind: "syncing" });
    try {
      const saved = await setMileageRate(rateText);
      if (!saved) {
        setStatus({ kind: "idle" });
        return;
      }
      setStatus({ kind: "saved" });
      savedTimer.current = window.setTimeout(
        () => setStatus({ kind: "idle" }),
        savedForMs,
      );
    } catch (error) {
      const message = toApiError(error).message;
      setStatus({ kind: "failed", message: message || "Failed to sync" });
    }
  };

  const chooseTheme = (next: ThemePreference) => {
    setChosenTheme(next);
    applyTheme(next);
    void setTheme(next).catch(() => undefined);
  };

  const detailedOn = detailed ?? view.detailedEntryStatus;
  const toggleDetailed = () => {
    const next = !detailedOn;
    setDetailed(next);
    setDetailedEntryStatus(next).catch(() => setDetailed(undefined));
  };

  const periodsChosen = periods ?? view.quarterlyPeriods.value;
  const choosePeriods = (next: QuarterPeriods) => {
    setPeriods(next);
    setPeriodsFailure(null);
    setQuarterlyPeriods(next).catch((error: unknown) => {
      setPeriods(undefined);
      setPeriodsFailure(toApiError(error).message || "Failed to sync");
    });
  };
  const periodsOption = view.quarterlyPeriods.options.find(
    (option) => option.value === periodsChosen,
  );

  return (
    <>
      <SettingsSection
        title="Mileage"
        note={
          <p className="settings-note">
            HMRC approved rate. Currently {rateText}p per mile.
          </p>
        }
      >
        <div className="settings-row">
          <label htmlFor={rateId} className="settings-row__label">
            Rate per mile
          </label>
          <span className="settings-rate">
            <input
              id={rateId}
              className="settings-rate__input"
              type="number"
              inputMode="numeric"
              min={1}
              value={rateText}
              onChange={(event) => setRateText(event.target.value)}
              onBlur={() => void saveRate()}
            />
            <span className="settings-rate__unit">p</span>
          </span>
        </div>
      </SettingsSection>

      <SettingsSection
        title="Making Tax Digital"
        note={
          <>
            {periodsFailure !== null && (
              <p className="settings-status__failed" role="alert">
                {periodsFailure}
              </p>
            )}
            <p className="settings-note">{view.quarterlyPeriods.note}</p>
          </>
        }
      >
        <div className="settings-row settings-row--tall">
          <span className="settings-row__text">
            <span className="settings-row__label" id={`${rateId}-quarters`}>
              Quarterly periods
            </span>
            <span className="settings-row__description">
              {periodsOption?.periods}
            </span>
          </span>
          <div
            className="settings-segments"
            role="radiogroup"
            aria-labelledby={`${rateId}-quarters`}
          >
            {view.quarterlyPeriods.options.map((option) => (
              <button
                key={option.value}
                type="button"
                role="radio"
                aria-checked={periodsChosen === option.value}
                className="settings-segments__segment"
                onClick={() => choosePeriods(option.value)}
              >
                {option.label}
              </button>
            ))}
          </div>
        </div>
      </SettingsSection>

      <SettingsSection title="Display">
        <div className="settings-row">
          <span className="settings-row__label" id={`${rateId}-theme`}>
            Appearance
          </span>
          <div
            className="settings-segments"
            role="radiogroup"
            aria-labelledby={`${rateId}-theme`}
          >
            {themes.map((option) => (
              <button
                key={option.value}
                type="button"
                role="radio"
                aria-checked={theme === option.value}
                className="settings-segments__segment"
                onClick={() => chooseTheme(option.value)}
              >
                {option.label}
              </button>
            ))}
          </div>
        </div>
        <div className="settings-row settings-row--tall">
          <span className="settings-row__text">
            <span className="settings-row__label" id={`${rateId}-detailed`}>
              Detailed entry status
            </span>
            <span className="settings-row__description">
              Show invoice status (draft, sent, paid) on log entries instead of
              just billed/unbilled
            </span>
          </span>
          <button
            type="button"
            role="switch"
            aria-checked={detailedOn}
            aria-labelledby={`${rateId}-detailed`}
            className="settings-switch"
            onClick={toggleDetailed}
          >
            <span className="settings-switch__knob" />
          </button>
        </div>
      </SettingsSection>

      <div className="settings-status" aria-live="polite">
        {status.kind === "syncing" && (
          <p className="settings-status__syncing">
            <Icon name="loader" size={14} className="settings-spinner" />{" "}
            Syncing…
          </p>
        )}
        {status.kind === "failed" && (
          <p className="settings-status__failed" role="alert">
            {status.message}
          </p>
        )}
        {status.kind === "saved" && (
          <p className="settings-status__saved">Saved</p>
        )}
      </div>
    </>
  );
}
