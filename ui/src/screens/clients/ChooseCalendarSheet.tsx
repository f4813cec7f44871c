import { useEffect, useRef } from "react";
import { type OwnedCalendar, reminderCalendarName } from "../../api/calendar";
import { Icon } from "../../components/Icon";

/**
 * The bottom sheet where the user picks the calendar for a client's invoice
 * reminders, or has the "Brindle" calendar made for them. A tap on the dimmed
 * screen closes it, unless an operation is running.
 */
export function ChooseCalendarSheet({
  calendars,
  busy,
  error,
  onChoose,
  onCreate,
  onClose,
}: {
  calendars: readonly OwnedCalendar[];
  /** An operation is running: every button waits for it. */
  busy: boolean;
  error: string | undefined;
  onChoose: (calendar: OwnedCalendar) => void;
  onCreate: () => void;
  onClose: () => void;
}) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    if (!dialog.open) dialog.showModal();
    return () => dialog.close();
  }, []);
  const hasReminderCalendar = calendars.some(
    (calendar) => calendar.summary === reminderCalendarName,
  );

  return (
    <dialog
      ref={dialogRef}
      className="calendar-sheet"
      aria-labelledby="calendar-sheet-title"
      onCancel={(event) => {
        event.preventDefault();
        if (!busy) onClose();
      }}
      onClick={(event) => {
        // The dialog element itself is hit only on its dimmed backdrop.
        if (!busy && event.target === dialogRef.current) onClose();
      }}
    >
      <div className="calendar-sheet__body">
        <h2 id="calendar-sheet-title" className="calendar-sheet__title">
          Choose Calendar
        </h2>
        <p className="calendar-sheet__text">
          Select which calendar to add invoice reminders to.
        </p>
        {error !== undefined && (
          <p className="calendar-sheet__error" role="alert">
            {error}
          </p>
        )}
        <ul className="calendar-sheet__list">
          {calendars.map((calendar) => (
            <li key={calendar.id}>
              <button
                type="button"
                className="calendar-sheet__calendar"
                disabled={busy}
                onClick={() => onChoose(calendar)}
              >
                <Icon name="calendar" size={18} />
                <span className="calendar-sheet__name">{calendar.summary}</span>
                {calendar.primary && (
                  <span className="calendar-sheet__primary">Primary</span>
                )}
              </button>
            </li>
          ))}
        </ul>
        {!hasReminderCalendar && (
          <button
            type="button"
            className="calendar-sheet__create"
            disabled={busy}
            onClick={onCreate}
          >
            <Icon name="plus" size={18} />
            Create &quot;{reminderCalendarName}&quot; calendar
          </button>
        )}
        <button
          type="button"
          className="button calendar-sheet__cancel"
          disabled={busy}
          onClick={onClose}
        >
          Cancel
        </button>
      </div>
    </dialog>
  );
}
