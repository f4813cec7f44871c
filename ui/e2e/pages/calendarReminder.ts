import type { Locator, Page } from "playwright-core";

/** The calendar reminder controls of the client form and their "Choose Calendar" sheet. */
export class CalendarReminderPart {
  readonly root: Locator;
  readonly addButton: Locator;
  readonly removeButton: Locator;
  readonly dismissButton: Locator;
  readonly status: Locator;
  readonly error: Locator;
  readonly sheet: Locator;
  readonly sheetCalendars: Locator;
  readonly createButton: Locator;
  readonly cancelButton: Locator;

  constructor(page: Page) {
    this.root = page.locator(".calendar-reminder");
    this.addButton = this.root.getByRole("button", { name: "Add to Calendar" });
    this.removeButton = this.root.getByRole("button", {
      name: "Remove from calendar",
    });
    this.dismissButton = this.root.getByRole("button", { name: "Dismiss" });
    this.status = this.root.locator(".calendar-reminder__status");
    this.error = this.root.locator(".calendar-reminder__error");
    this.sheet = page.getByRole("dialog", { name: "Choose Calendar" });
    this.sheetCalendars = this.sheet.locator(".calendar-sheet__calendar");
    this.createButton = this.sheet.getByRole("button", {
      name: 'Create "Brindle" calendar',
    });
    this.cancelButton = this.sheet.getByRole("button", { name: "Cancel" });
  }

  calendar(summary: string): Locator {
    return this.sheetCalendars.filter({ hasText: summary });
  }

  /** The sheet's calendars as their lines read ("Work", "me@example.com Primary"). */
  async calendarLines(): Promise<string[]> {
    return (await this.sheetCalendars.allInnerTexts()).map((text) =>
      text.replace(/\s+/g, " ").trim(),
    );
  }
}
