import { request } from "./client";

export type ThemePreference = "system" | "light" | "dark";

export type QuarterPeriods = "standard" | "calendar";

/** The choice of Making Tax Digital quarters, with the periods of each option. */
export interface QuarterPeriodsSetting {
  value: QuarterPeriods;
  /** "Standard" with "6 Apr – 5 Jul, 6 Jul – 5 Oct, …", "Calendar" with "1 Apr – 30 Jun, …". */
  options: { value: QuarterPeriods; label: string; periods: string }[];
  note: string;
}

/** What the Settings screen shows of the stored settings and this device's theme. */
export interface SettingsView {
  mileageRateInPence: number;
  detailedEntryStatus: boolean;
  quarterlyPeriods: QuarterPeriodsSetting;
  theme: ThemePreference;
}

export async function getSettings(): Promise<SettingsView> {
  return request<SettingsView>("GET", "/api/settings");
}

/**
 * Saves "Rate per mile" from the field's text as typed, under the edit lease.
 * `saved` is false when the text reads as no rate above 0 (nothing is saved).
 */
export async function setMileageRate(text: string): Promise<boolean> {
  const answer = await request<{ saved: boolean }>(
    "PUT",
    "/api/settings/mileage-rate",
    { text },
  );
  return answer.saved;
}

/** Switches "Detailed entry status": invoice statuses on log entries instead of billed/unbilled. */
export async function setDetailedEntryStatus(value: boolean): Promise<void> {
  await request<unknown>("PUT", "/api/settings/detailed-entry-status", {
    value,
  });
}

/** Saves the quarters of Making Tax Digital updates, under the edit lease. */
export async function setQuarterlyPeriods(
  value: QuarterPeriods,
): Promise<void> {
  await request<unknown>("PUT", "/api/settings/quarterly-periods", { value });
}

/** Keeps the colour theme in this device's preferences. */
export async function setTheme(theme: ThemePreference): Promise<void> {
  await request<unknown>("PUT", "/api/settings/theme", { theme });
}

/** Replaces the business data with the demonstration business; `confirm` must be "DEMO". */
export async function loadDemoData(confirm: string): Promise<void> {
  await request<unknown>("POST", "/api/demo-data", { confirm });
}

/** Erases the business data; `confirm` must be "RESET". */
export async function resetDatabase(confirm: string): Promise<void> {
  await request<unknown>("POST", "/api/reset", { confirm });
}

/** The About screen: the program's version and the text of its licence. */
export interface AboutView {
  version: string;
  licence: string;
}

export async function getAbout(): Promise<AboutView> {
  return request<AboutView>("GET", "/api/about");
}
