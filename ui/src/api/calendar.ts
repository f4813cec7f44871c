import { request } from "./client";
import type { InvoiceCycleForm } from "./clients";

/** A calendar the user owns, as the "Choose Calendar" sheet lists it. */
export interface OwnedCalendar {
  id: string;
  summary: string;
  primary: boolean;
}

export type CalendarAccess =
  { ok: true } | { ok: false; reason: string; message: string };

/** The name of the calendar the program offers to create for its reminders. */
export const reminderCalendarName = "Brindle";

export function checkCalendarAccess(): Promise<CalendarAccess> {
  return request<CalendarAccess>("GET", "/api/calendar/access");
}

export async function listOwnedCalendars(): Promise<OwnedCalendar[]> {
  const answer = await request<{ calendars: OwnedCalendar[] }>(
    "GET",
    "/api/calendar/calendars",
  );
  return answer.calendars;
}

/** Creates the "Brindle" calendar. */
export function createReminderCalendar(): Promise<OwnedCalendar> {
  return request<OwnedCalendar>("POST", "/api/calendar/calendars");
}

/** Adds the reminder event of the client being typed; answers its id. */
export async function createReminderEvent(
  calendarId: string,
  name: string,
  cycle: Pick<InvoiceCycleForm, "frequency" | "anchorDay" | "anchorMonth">,
): Promise<string> {
  const answer = await request<{ calendarEventId: string }>(
    "POST",
    "/api/calendar/events",
    {
      calendarId,
      name,
      cycle: {
        frequency: cycle.frequency,
        anchorDay: cycle.anchorDay,
        anchorMonth: cycle.anchorMonth,
      },
    },
  );
  return answer.calendarEventId;
}

export async function deleteReminderEvent(
  calendarId: string,
  calendarEventId: string,
): Promise<void> {
  await request<unknown>("DELETE", "/api/calendar/events", {
    calendarId,
    calendarEventId,
  });
}
