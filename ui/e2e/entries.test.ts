import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { EntryFormPage } from "./pages/entryForm";
import { LogHomePage } from "./pages/logHome";
import { useSession } from "./support/session";
import { setDetailedEntryStatus } from "./support/settings";
import { londonDay, StoreDocument } from "./support/storeDocument";

const session = useSession();
const { withBrindle } = session;

const closedYearMessage =
  "This financial year has been closed. Reopen it in Reports before making changes.";

/**
 * Acme has two rates and two chargeable items; Bolt has one rate, no items
 * and no description of its own.
 */
function clientsStore(): StoreDocument {
  return new StoreDocument()
    .client("c-acme", "Acme Ltd", [5000, 8000], {
      defaultDescription: "Garden maintenance",
      chargeableItems: [
        { id: "i-parking", description: "Parking", amountInPence: 250 },
        { id: "i-skip", description: "Skip hire", amountInPence: 4500 },
      ],
    })
    .client("c-bolt", "Bolt & Co", [4000]);
}

/** Answers the next confirmation dialog and keeps its message. */
function answerConfirm(page: Page, accept: boolean): Promise<string> {
  return new Promise((resolve) => {
    page.once("dialog", (dialog) => {
      const message = dialog.message();
      void (accept ? dialog.accept() : dialog.dismiss()).then(() =>
        resolve(message),
      );
    });
  });
}

describe("logging time", () => {
  it("logs time for a two-rate client with a charge, then edits and deletes it", async () => {
    await withBrindle({ store: clientsStore().build() }, async (brindle) => {
      const log = await LogHomePage.open(session.browser, brindle);
      await log.logTimeButton.click();
      let form = new EntryFormPage(log.page);
      await form.loaded();

      expect(form.path()).toBe(`/log/new?type=time&date=${londonDay()}`);
      expect(await form.heading.textContent()).toBe("Log Time");
      expect(await form.deleteButton.count()).toBe(0);
      expect(await form.saveButton.textContent()).toBe("Log Time");
      expect(await form.options(form.client)).toEqual([
        "Select client…",
        "Acme Ltd",
        "Bolt & Co",
      ]);
      expect(await form.values()).toEqual({
        date: londonDay(),
        client: "Select client…",
        rate: null,
        description: "",
        hours: "",
        minutes: "",
        miles: null,
        notes: "",
      });
      expect(await form.description.getAttribute("placeholder")).toBe(
        "What did you do?",
      );
      expect(await form.notes.getAttribute("placeholder")).toBe(
        "Optional notes (not shown on invoices)…",
      );
      expect(await form.charges.count()).toBe(0);

      // Choosing a client replaces the typed description and picks its first rate.
      await form.description.fill("Typed first");
      await form.client.selectOption({ label: "Acme Ltd" });
      expect(await form.description.inputValue()).toBe("Garden maintenance");
      expect(await form.options(form.rate)).toEqual([
        "Standard — £50.00/hr",
        "Rate 2 — £80.00/hr",
      ]);
      expect(await form.chosen(form.rate)).toBe("Standard — £50.00/hr");
      expect(await form.readCharges()).toEqual([
        { description: "Parking", amount: "£2.50", ticked: false },
        { description: "Skip hire", amount: "£45.00", ticked: false },
      ]);

      // One rate and no items: neither row is shown.
      await form.client.selectOption({ label: "Bolt & Co" });
      expect(await form.description.inputValue()).toBe("Care of Bolt & Co");
      expect(await form.rate.count()).toBe(0);
      expect(await form.charges.count()).toBe(0);

      await form.client.selectOption({ label: "Acme Ltd" });
      await form.rate.selectOption({ label: "Rate 2 — £80.00/hr" });
      await form.hours.fill("1");
      await form.minutes.fill("30");
      await form.charge("Parking").check();
      await form.notes.fill("Gate code 1234");
      await form.saveAndLeave();

      await log.logTimeButton.waitFor();
      // Charges are invoiced, not counted in the entry's value.
      expect(await log.rows("Unbilled")).toEqual([
        expect.objectContaining({
          kind: "time",
          description: "Garden maintenance",
          detail: "Acme Ltd · 1h 30m",
          value: "£120.00",
        }),
      ]);

      await log
        .section("Unbilled")
        .getByRole("link", { name: /Garden maintenance/ })
        .click();
      form = new EntryFormPage(log.page);
      await form.loaded();
      expect(form.path()).toMatch(/^\/log\/time\/[^/]+\/edit$/);
      const editPath = form.path();
      expect(await form.heading.textContent()).toBe("Edit Time Entry");
      expect(await form.saveButton.textContent()).toBe("Save Changes");
      expect(await form.deleteButton.isVisible()).toBe(true);
      expect(await form.values()).toEqual({
        date: londonDay(),
        client: "Acme Ltd",
        rate: "Rate 2 — £80.00/hr",
        description: "Garden maintenance",
        hours: "1",
        minutes: "30",
        miles: null,
        notes: "Gate code 1234",
      });
      expect(await form.readCharges()).toEqual([
        { description: "Parking", amount: "£2.50", ticked: true },
        { description: "Skip hire", amount: "£45.00", ticked: false },
      ]);

      // An existing entry keeps its description when its client changes.
      await form.client.selectOption({ label: "Bolt & Co" });
      expect(await form.description.inputValue()).toBe("Garden maintenance");
      await form.client.selectOption({ label: "Acme Ltd" });
      await form.rate.selectOption({ label: "Standard — £50.00/hr" });
      await form.hours.fill("2");
      await form.minutes.fill("15");
      await form.charge("Parking").uncheck();
      await form.charge("Skip hire").check();
      await form.saveAndLeave();

      await log.logTimeButton.waitFor();
      expect(await log.rows("Unbilled")).toEqual([
        expect.objectContaining({
          description: "Garden maintenance",
          detail: "Acme Ltd · 2h 15m",
          value: "£112.50",
        }),
      ]);

      await form.goto(brindle, editPath);
      expect(await form.readCharges()).toEqual([
        { description: "Parking", amount: "£2.50", ticked: false },
        { description: "Skip hire", amount: "£45.00", ticked: true },
      ]);

      // Declining the confirmation leaves the entry; accepting deletes it.
      const declined = answerConfirm(form.page, false);
      await form.deleteButton.click();
      expect(await declined).toBe("Delete this entry? This cannot be undone.");
      expect(form.path()).toBe(editPath);

      const accepted = answerConfirm(form.page, true);
      await form.deleteButton.click();
      expect(await accepted).toBe("Delete this entry? This cannot be undone.");
      await form.page.waitForURL((url) => url.pathname === "/log");
      expect(await log.emptyState.innerText()).toBe(
        "Nothing unbilled — all caught up",
      );
      await log.page.context().close();
    });
  });
});

describe("logging mileage", () => {
  it("prefills the mileage description, refills it when left blank, and stores whole miles", async () => {
    await withBrindle({ store: clientsStore().build() }, async (brindle) => {
      const log = await LogHomePage.open(session.browser, brindle);
      await log.logMileageButton.click();
      const form = new EntryFormPage(log.page);
      await form.loaded();

      expect(await form.heading.textContent()).toBe("Log Mileage");
      expect(await form.saveButton.textContent()).toBe("Log Mileage");
      expect(await form.description.inputValue()).toBe(
        "Mileage at 45p per mile",
      );
      // A mileage entry carries no rate and no charges, whatever the client.
      await form.client.selectOption({ label: "Acme Ltd" });
      expect(await form.description.inputValue()).toBe(
        "Mileage at 45p per mile",
      );
      expect(await form.rate.count()).toBe(0);
      expect(await form.charges.count()).toBe(0);
      expect(await form.hours.count()).toBe(0);

      await form.description.fill("  ");
      await form.description.blur();
      expect(await form.description.inputValue()).toBe(
        "Mileage at 45p per mile",
      );

      await form.miles.fill("12.7");
      await form.saveAndLeave();
      await log.logTimeButton.waitFor();
      expect(await log.rows("Unbilled")).toEqual([
        expect.objectContaining({
          kind: "mileage",
          description: "Mileage at 45p per mile",
          detail: "Acme Ltd · 12 mi",
          value: "£5.40",
        }),
      ]);
      await log.page.context().close();
    });
  });
});

describe("entry checks", () => {
  // The order and wording of the checks are the core's (its tables cover
  // them); the screen shows whichever comes back and keeps what was typed.
  it("shows the failing check, from the save button or Enter, keeping what was typed", async () => {
    const store = clientsStore().closedYear("2024/25").build();
    await withBrindle({ store }, async (brindle) => {
      const form = await EntryFormPage.open(
        session.browser,
        brindle,
        "/log/new?type=time&date=2024-06-10",
      );

      // Each step fixes the check that failed before it.
      const steps: {
        change: () => Promise<void>;
        message: string;
        /** Submitted with Enter from this field, which is never left. */
        submitFrom?: "description";
      }[] = [
        { change: async () => {}, message: closedYearMessage },
        {
          change: async () => {
            await form.date.fill("2025-06-10");
            await form.client.selectOption({ label: "Acme Ltd" });
            await form.description.fill(" ");
          },
          message: "Description is required",
          submitFrom: "description",
        },
        {
          change: async () => {
            await form.description.fill("Hedge trimming");
            await form.hours.fill("0");
            await form.minutes.fill("0");
          },
          message: "Please enter a duration",
        },
      ];
      for (const { change, message, submitFrom } of steps) {
        await change();
        if (submitFrom === "description") {
          await form.description.press("Enter");
          await form.errorBox.filter({ hasText: message }).waitFor();
        } else {
          await form.saveExpectingError(message);
        }
        expect(await form.errorBox.textContent(), message).toBe(message);
        expect(form.path()).toBe("/log/new?type=time&date=2024-06-10");
      }
      expect(await form.values()).toEqual({
        date: "2025-06-10",
        client: "Acme Ltd",
        rate: "Standard — £50.00/hr",
        description: "Hedge trimming",
        hours: "0",
        minutes: "0",
        miles: null,
        notes: "",
      });

      // The sum is stored: 1 hour and 75 minutes is 2h 15m.
      await form.minutes.fill("75");
      await form.hours.fill("1");
      await form.saveAndLeave();
      const log = new LogHomePage(form.page);
      await log.logTimeButton.waitFor();
      expect(await log.rows("Unbilled")).toEqual([
        expect.objectContaining({
          description: "Hedge trimming",
          detail: "Acme Ltd · 2h 15m",
          value: "£112.50",
        }),
      ]);

      await form.goto(brindle, "/log/new?type=mileage&date=2025-06-10");
      await form.client.selectOption({ label: "Bolt & Co" });
      await form.miles.fill("0.9");
      await form.saveExpectingError("Please enter miles");
      expect(await form.miles.inputValue()).toBe("0.9");
      await form.page.context().close();
    });
  });

  it("refuses to delete, change or move out an entry dated in a closed year", async () => {
    const store = clientsStore()
      .closedYear("2024/25")
      .time({
        id: "t-closed",
        clientId: "c-bolt",
        day: "2024-06-10",
        minutes: 60,
        description: "Old work",
        rateInPence: 4000,
      })
      .build();
    await withBrindle({ store }, async (brindle) => {
      const form = await EntryFormPage.open(
        session.browser,
        brindle,
        "/log/time/t-closed/edit",
      );
      let asked = false;
      form.page.on("dialog", (dialog) => {
        asked = true;
        void dialog.dismiss();
      });

      await form.deleteButton.click();
      await form.errorBox.filter({ hasText: closedYearMessage }).waitFor();
      expect(asked).toBe(false);
      expect(form.path()).toBe("/log/time/t-closed/edit");

      await form.saveExpectingError(closedYearMessage);
      await form.date.fill("2025-06-10");
      await form.saveExpectingError(closedYearMessage);
      expect(form.path()).toBe("/log/time/t-closed/edit");
      await form.page.context().close();
    });
  });
});

describe("a billed entry", () => {
  it("opens locked, names the invoice's status when the detailed setting is on, and links to the invoice", async () => {
    const store = clientsStore()
      .invoice("inv-sent", "c-acme", "sent")
      .time({
        id: "t-billed",
        clientId: "c-acme",
        day: "2025-03-03",
        minutes: 90,
        description: "Billed work",
        rateInPence: 8000,
        invoiceId: "inv-sent",
      })
      .build();
    await withBrindle({ store }, async (brindle) => {
      const form = await EntryFormPage.open(
        session.browser,
        brindle,
        "/log/time/t-billed/edit",
      );

      expect(await form.heading.textContent()).toBe("Edit Time Entry");
      expect(await form.billedNotice.textContent()).toBe(
        "This entry has been billed and cannot be edited.",
      );
      expect(await form.deleteButton.count()).toBe(0);
      expect(await form.saveButton.count()).toBe(0);
      expect(await form.values()).toEqual({
        date: "2025-03-03",
        client: "Acme Ltd",
        rate: "Rate 2 — £80.00/hr",
        description: "Billed work",
        hours: "1",
        minutes: "30",
        miles: null,
        notes: "",
      });
      const disabled = await form.disabledControls();
      expect(disabled.length).toBeGreaterThan(0);
      expect(disabled.every(Boolean)).toBe(true);

      await setDetailedEntryStatus(form.page.context(), brindle, true);
      await expect
        .poll(() => form.billedNotice.textContent())
        .toBe("This entry is on a sent invoice and cannot be edited.");

      await form.viewInvoiceButton.click();
      await expect.poll(() => form.path()).toBe("/invoices/inv-sent");
      await form.page.context().close();
    });
  });
});

describe("a missing entry", () => {
  it("sends a stale edit link to the log in place", async () => {
    await withBrindle({}, async (brindle) => {
      const log = await LogHomePage.open(session.browser, brindle);
      for (const path of [
        "/log/time/no-such-entry/edit",
        "/log/mileage/no-such-entry/edit",
        "/log/fuel/no-such-entry/edit",
      ]) {
        const before = await log.page.evaluate(() => window.history.length);
        await log.page.goto(brindle.origin + path);
        await log.page.waitForURL((url) => url.pathname === "/log");
        await log.logTimeButton.waitFor();
        expect(await log.page.evaluate(() => window.history.length), path).toBe(
          before + 1,
        );
      }
      await log.page.context().close();
    });
  });
});
