import { useState } from "react";
import {
  checkCalendarAccess,
  createReminderCalendar,
  createReminderEvent,
  deleteReminderEvent,
  listOwnedCalendars,
  type OwnedCalendar,
} from "../../api/calendar";
import { toApiError } from "../../api/client";
import type { InvoiceCycleForm } from "../../api/clients";
import { getGoogleStatus, googleTables } from "../../api/google";
import { useLiveView } from "../../api/liveView";
import { Icon } from "../../components/Icon";
import { ChooseCalendarSheet } from "./ChooseCalendarSheet";
import "./CalendarReminder.css";

type Operation = "loading" | "removing" | "creating";

function failureText(failure: unknown, fallback: string): string {
  return toApiError(failure).message || fallback;
}

/**
 * The reminder of the cycle in the user's Google calendar, inside the
 * upcoming dates box. Adding or removing the event happens at once; the form
 * records the three calendar fields, and the client's save keeps them.
 */
export function CalendarReminderControls({
  name,
  cycle,
  onChange,
}: {
  /** The client's name as typed. */
  name: string;
  cycle: InvoiceCycleForm;
  onChange: (cycle: InvoiceCycleForm) => void;
}) {
  const { data: google } = useLiveView(getGoogleStatus, googleTables);
  const [operation, setOperation] = useState<Operation | undefined>();
  const [error, setError] = useState<string | undefined>();
  const [sheet, setSheet] = useState<OwnedCalendar[] | undefined>();
  const [sheetError, setSheetError] = useState<string | undefined>();
  if (!google) return null;
  const connected = google.connected;
  const recorded = cycle.calendar;
  const busy = operation !== undefined;

  const run = async (
    kind: Operation,
    action: () => Promise<void>,
    onFailure: (failure: unknown) => void,
  ) => {
    setOperation(kind);
    try {
      await action();
    } catch (failure) {
      onFailure(failure);
    } finally {
      setOperation(undefined);
    }
  };

  const add = () =>
    run(
      "loading",
      async () => {
        setError(undefined);
        const access = await checkCalendarAccess();
        if (!access.ok) {
          setError(access.message);
          return;
        }
        setSheetError(undefined);
        setSheet(await listOwnedCalendars());
      },
      (failure) => setError(failureText(failure, "Failed to load calendars")),
    );

  const record = (calendar: OwnedCalendar, calendarEventId: string) => {
    onChange({
      ...cycle,
      calendar: {
        calendarId: calendar.id,
        calendarEventId,
        calendarName: calendar.summary,
      },
    });
    setSheet(undefined);
  };

  const choose = (calendar: OwnedCalendar) =>
    run(
      "creating",
      async () => {
        setSheetError(undefined);
        record(calendar, await createReminderEvent(calendar.id, name, cycle));
      },
      (failure) =>
        setSheetError(failureText(failure, "Failed to create event")),
    );

  const createCalendar = () =>
    run(
      "creating",
      async () => {
        setSheetError(undefined);
        const calendar = await createReminderCalendar();
        record(calendar, await createReminderEvent(calendar.id, name, cycle));
      },
      (failure) =>
        setSheetError(failureText(failure, "Failed to create calendar")),
    );

  const remove = (calendarId: string, calendarEventId: string) =>
    run(
      "removing",
      async () => {
        setError(undefined);
        await deleteReminderEvent(calendarId, calendarEventId);
        onChange({ ...cycle, calendar: null });
      },
      (failure) => setError(failureText(failure, "Failed to remove")),
    );

  if (!connected && !recorded) return null;
  return (
    <div className="calendar-reminder">
      {error !== undefined && (
        <p className="calendar-reminder__error" role="alert">
          {error}
        </p>
      )}
      {recorded && !connected && (
        <div className="calendar-reminder__row">
          <span className="calendar-reminder__status">
            <Icon name="calendar" size={16} />
            Calendar event not managed (Google disconnected)
          </span>
          <button
            type="button"
            className="calendar-reminder__button"
            onClick={() => onChange({ ...cycle, calendar: null })}
          >
            Dismiss
          </button>
        </div>
      )}
      {recorded && connected && (
        <div className="calendar-reminder__row">
          <span className="calendar-reminder__status calendar-reminder__status--added">
            <Icon name="calendar" size={16} />
            Added to {recorded.calendarName || "calendar"}
          </span>
          <button
            type="button"
            className="calendar-reminder__button calendar-reminder__button--danger"
            disabled={busy}
            onClick={() =>
              void remove(recorded.calendarId, recorded.calendarEventId)
            }
          >
            {operation === "removing" ? "Removing…" : "Remove from calendar"}
          </button>
        </div>
      )}
      {!recorded && connected && (
        <button
          type="button"
          className="calendar-reminder__add"
          disabled={busy}
          onClick={() => void add()}
        >
          {operation === "loading" ? (
            <>
              <Icon
                name="loader"
                size={16}
                className="calendar-reminder__spinner"
              />
              Loading…
            </>
          ) : (
            <>
              <Icon name="calendar" size={16} />
              Add to Calendar
            </>
          )}
        </button>
      )}
      {sheet && (
        <ChooseCalendarSheet
          calendars={sheet}
          busy={busy}
          error={sheetError}
          onChoose={(calendar) => void choose(calendar)}
          onCreate={() => void createCalendar()}
          onClose={() => setSheet(undefined)}
        />
      )}
    </div>
  );
}
