import { mkdirSync } from "node:fs";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { CalendarReminderPart } from "./pages/calendarReminder";
import { ClientFormPage } from "./pages/clientForm";
import { ConnectionsPage } from "./pages/connections";
import { SplashPage } from "./pages/splash";
import { type Brindle, startBrindle } from "./support/brindle";
import { launchBrowser, openBrindle } from "./support/browser";
import {
  type FakeGoogle,
  type PrivateKeyring,
  startFakeGoogle,
  startPrivateKeyring,
} from "./support/fakeGoogle";
import { StoreDocument } from "./support/storeDocument";

const screenshots = process.env.BRINDLE_SCREENSHOTS;
const primary = "sam.taylor@example.com";

interface CalendarEvent {
  summary: string;
  status: string;
  start: { dateTime: string; timeZone: string };
  recurrence: string[];
}
interface FakeCalendar {
  calendars: { id: string; summary: string }[];
  events: Record<string, Record<string, CalendarEvent>>;
}

let keyring: PrivateKeyring;
let google: FakeGoogle;
let browser: Browser;

beforeAll(async () => {
  keyring = await startPrivateKeyring();
  google = await startFakeGoogle();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await google?.stop();
  await keyring?.stop();
});

beforeEach(async () => {
  await google.control("reset");
});

async function calendarState(): Promise<FakeCalendar> {
  return (await google.control("calendar")) as FakeCalendar;
}

/** A server with one client and the Google account connected through the fake; the page is on the client's form. */
async function connectedForm(
  theme = "light",
): Promise<{ brindle: Brindle; page: Page; form: ClientFormPage }> {
  const brindle = await startBrindle({
    store: new StoreDocument().client("c-acme", "Acme Ltd", [6000]).build(),
    prefs: { "brindle-theme": theme },
  });
  const page = await openBrindle(browser, brindle);
  await new SplashPage(page).dismiss();
  await page.goto(`${brindle.origin}/settings/connections`);
  const connections = new ConnectionsPage(page);
  await connections.connect.click();
  await connections.disconnect.waitFor();
  const form = await ClientFormPage.open(page, brindle, "/clients/c-acme/edit");
  return { brindle, page, form };
}

async function shoot(page: Page, name: string): Promise<void> {
  if (!screenshots) return;
  mkdirSync(screenshots, { recursive: true });
  await page.screenshot({ path: path.join(screenshots, name) });
}

describe("invoice reminders in Google Calendar", () => {
  it("adds the reminder to a new Brindle calendar, keeps it through a save and removes it", async () => {
    const { brindle, page, form } = await connectedForm();
    try {
      const reminder = new CalendarReminderPart(page);
      await form.frequency.selectOption("weekly");
      await reminder.addButton.click();
      await reminder.sheet.waitFor();
      expect(await reminder.calendarLines()).toEqual([`${primary} Primary`]);
      await reminder.createButton.waitFor();
      await shoot(page, "calendar-sheet-light.png");

      await reminder.createButton.click();
      await reminder.sheet.waitFor({ state: "detached" });
      expect(await reminder.status.innerText()).toBe("Added to Brindle");
      let state = await calendarState();
      const brindleCalendar = state.calendars.find(
        (calendar) => calendar.summary === "Brindle",
      )!;
      const events = Object.entries(state.events[brindleCalendar.id]!);
      expect(events).toHaveLength(1);
      const [eventId, event] = events[0]!;
      expect(event.summary).toBe("Invoice Acme Ltd");
      expect(event.recurrence).toEqual(["RRULE:FREQ=WEEKLY;BYDAY=MO"]);
      expect(event.start.timeZone).toBe("America/New_York");
      expect(event.start.dateTime).toMatch(/^\d{4}-\d\d-\d\dT08:00:00$/);

      // Saved with a fortnightly Friday cycle: the event follows, and the form shows it recorded.
      await form.frequency.selectOption("fortnightly");
      await form.day.selectOption("4");
      await form.saveAndLeave();
      state = await calendarState();
      expect(state.events[brindleCalendar.id]![eventId]!.recurrence).toEqual([
        "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=FR",
      ]);
      const again = await ClientFormPage.open(
        page,
        brindle,
        "/clients/c-acme/edit",
      );
      expect(await reminder.status.innerText()).toBe("Added to Brindle");

      await reminder.removeButton.click();
      await reminder.addButton.waitFor();
      state = await calendarState();
      expect(state.events[brindleCalendar.id]![eventId]!.status).toBe(
        "cancelled",
      );
      // A second opening of the sheet offers no second Brindle calendar.
      await reminder.addButton.click();
      await reminder.sheet.waitFor();
      expect(await reminder.calendarLines()).toEqual([
        `${primary} Primary`,
        "Brindle",
      ]);
      expect(await reminder.createButton.count()).toBe(0);
      await reminder.cancelButton.click();
      await reminder.sheet.waitFor({ state: "detached" });
      await again.saveAndLeave();
    } finally {
      await brindle.stop();
    }
  });

  it("leaves the event in Calendar but records nothing when the form is left unsaved", async () => {
    const { brindle, page, form } = await connectedForm("dark");
    try {
      for (let index = 1; index <= 8; index += 1) {
        await google.control("calendar/add", {
          id: `team-${index}@group.calendar.google.com`,
          summary: `Team ${index}`,
        });
      }
      await google.control("calendar/add", {
        id: "brindle@group.calendar.google.com",
        summary: "Brindle",
      });
      const reminder = new CalendarReminderPart(page);
      await form.frequency.selectOption("monthly");
      await reminder.addButton.click();
      await reminder.sheet.waitFor();
      expect(await reminder.createButton.count()).toBe(0);
      expect(await reminder.sheetCalendars.count()).toBe(10);
      await shoot(page, "calendar-sheet-dark.png");

      await reminder.calendar("Team 3").click();
      await reminder.sheet.waitFor({ state: "detached" });
      expect(await reminder.status.innerText()).toBe("Added to Team 3");
      await form.backLink.click();
      await page.waitForURL(`${brindle.origin}/clients`);

      const state = await calendarState();
      const events = Object.values(
        state.events["team-3@group.calendar.google.com"]!,
      );
      expect(events.map((event) => event.status)).toEqual(["confirmed"]);
      await ClientFormPage.open(page, brindle, "/clients/c-acme/edit");
      await form.frequency.selectOption("monthly");
      await reminder.addButton.waitFor();
    } finally {
      await brindle.stop();
    }
  });

  it("disconnected, shows the event as no longer managed and lets the form dismiss it", async () => {
    const brindle = await startBrindle({
      store: new StoreDocument()
        .client("c-acme", "Acme Ltd", [6000], {
          invoiceCycle: {
            frequency: "weekly",
            anchorDay: 0,
            calendarId: primary,
            calendarEventId: "e1",
            calendarName: primary,
          },
        })
        .build(),
    });
    try {
      const page = await openBrindle(browser, brindle);
      await new SplashPage(page).dismiss();
      const form = await ClientFormPage.open(
        page,
        brindle,
        "/clients/c-acme/edit",
      );
      const reminder = new CalendarReminderPart(page);
      expect(await reminder.status.innerText()).toBe(
        "Calendar event not managed (Google disconnected)",
      );
      await reminder.dismissButton.click();
      await reminder.root.waitFor({ state: "detached" });
      await form.saveAndLeave();
      const saved = await page
        .context()
        .request.get(`${brindle.origin}/api/clients/c-acme`);
      const body = (await saved.json()) as { cycle: { calendar: unknown } };
      expect(body.cycle.calendar).toBeNull();
      expect(
        (await google.requests()).filter((request) =>
          request.path.startsWith("/calendar/"),
        ),
      ).toEqual([]);
    } finally {
      await brindle.stop();
    }
  });
});
