import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ClientFormPage } from "./pages/clientForm";
import { ClientListPage } from "./pages/clientList";
import { LogHomePage } from "./pages/logHome";
import { type Brindle, startBrindle } from "./support/brindle";
import { useSession } from "./support/session";
import { londonDay, StoreDocument } from "./support/storeDocument";

const session = useSession();
const { withBrindle } = session;

const monthAbbreviations = [
  "Jan",
  "Feb",
  "Mar",
  "Apr",
  "May",
  "Jun",
  "Jul",
  "Aug",
  "Sep",
  "Oct",
  "Nov",
  "Dec",
];

/**
 * The next four monthly invoice dates on `day`, from today in London: this
 * month while the day is still ahead, otherwise from next month.
 */
function monthlyDates(day: number): string[] {
  const [year, month, today] = londonDay().split("-").map(Number) as [
    number,
    number,
    number,
  ];
  const first = today < day ? month - 1 : month;
  return [0, 1, 2, 3].map((step) => {
    const date = new Date(Date.UTC(year, first + step, day));
    return `${day} ${monthAbbreviations[date.getUTCMonth()]} ${date.getUTCFullYear()}`;
  });
}

/** Adds a client through the API, as another window of this program would. */
async function postClient(
  page: Page,
  brindle: Brindle,
  body: Record<string, unknown>,
) {
  return page.context().request.post(brindle.origin + "/api/clients", {
    data: body,
    headers: { origin: brindle.origin },
  });
}

describe("creating and editing a client", () => {
  it("adds a client, then edits it with rates, an item, a contact, an address and a monthly cycle", async () => {
    await withBrindle({}, async (brindle) => {
      const list = await ClientListPage.open(session.browser, brindle);
      expect(await list.emptyState.innerText()).toBe("No clients yet");
      expect(
        await list.emptyState.locator("svg").getAttribute("data-icon"),
      ).toBe("users");

      await list.addButton.click();
      let form = new ClientFormPage(list.page);
      await form.loaded();
      expect(form.path()).toBe("/clients/new");
      expect(await form.heading.textContent()).toBe("New Client");
      expect(await form.deleteButton.count()).toBe(0);
      expect(await form.saveButton.textContent()).toBe("Add Client");
      expect(await form.rates()).toEqual([
        { description: "Standard", amount: "" },
      ]);
      expect(await form.country.inputValue()).toBe("United Kingdom");
      expect(await form.defaultLineItem.getAttribute("placeholder")).toBe(
        "Care of client name",
      );

      await form.name.fill("Acme Ltd");
      expect(await form.defaultLineItem.getAttribute("placeholder")).toBe(
        "Care of Acme Ltd",
      );
      await form.defaultLineItem.focus();
      await form.defaultLineItem.blur();
      expect(await form.defaultLineItem.inputValue()).toBe("Care of Acme Ltd");
      await form.rateField(0, "amount").fill("65");
      await form.saveAndLeave();

      await list.loaded();
      expect(await list.rows()).toEqual([
        expect.objectContaining({
          name: "Acme Ltd",
          rates: "£65.00/hr",
          email: null,
        }),
      ]);

      await list.row("Acme Ltd").click();
      form = new ClientFormPage(list.page);
      await form.loaded();
      expect(form.path()).toMatch(/^\/clients\/[^/]+\/edit$/);
      const editPath = form.path();
      expect(await form.heading.textContent()).toBe("Edit Client");
      expect(await form.saveButton.textContent()).toBe("Save Changes");
      // The only rate cannot be removed.
      expect(
        await form
          .section("Rates")
          .getByRole("button", { name: "Remove rate" })
          .count(),
      ).toBe(0);

      await form.addRate.click();
      await form.rateField(1, "description").fill("Weekend");
      await form.rateField(1, "amount").fill("90");
      await form.addItem.click();
      await form.itemField(0, "description").fill("Travel");
      await form.itemField(0, "amount").fill("12.5");

      await form.addContact.click();
      await form.addContact.click();
      expect((await form.contacts()).map((contact) => contact.role)).toEqual([
        "Billing",
        "",
      ]);
      await form.contactField(0, "name").fill("Jo Bloggs");
      await form.contactField(0, "email").fill("jo@acme.test");
      await form
        .section("Contacts")
        .getByRole("button", { name: "Remove contact" })
        .nth(1)
        .click();

      await form.frequency.selectOption({ label: "Monthly" });
      await form.dayOfMonth.fill("31");
      expect(await form.dayOfMonth.inputValue()).toBe("28");
      await expect.poll(() => form.upcomingDates()).toEqual(monthlyDates(28));
      await form.dayOfMonth.fill("12");
      await expect.poll(() => form.upcomingDates()).toEqual(monthlyDates(12));

      await form.postcode.fill("sw1a 1aa");
      expect(
        await form.postcode.evaluate(
          (input) => getComputedStyle(input).textTransform,
        ),
      ).toBe("uppercase");
      await form.notes.fill("Gate code 1234");
      await form.saveAndLeave();

      await list.loaded();
      expect(await list.rows()).toEqual([
        expect.objectContaining({
          name: "Acme Ltd",
          rates: "2 rates",
          email: "· jo@acme.test",
        }),
      ]);

      form = await ClientFormPage.open(list.page, brindle, editPath);
      expect(await form.rates()).toEqual([
        { description: "Standard", amount: "65.00" },
        { description: "Weekend", amount: "90.00" },
      ]);
      expect(await form.items()).toEqual([
        { description: "Travel", amount: "12.50" },
      ]);
      expect(await form.contacts()).toEqual([
        { name: "Jo Bloggs", role: "Billing", email: "jo@acme.test" },
      ]);
      expect(await form.chosen(form.frequency)).toBe("Monthly");
      expect(await form.dayOfMonth.inputValue()).toBe("12");
      await expect.poll(() => form.upcomingDates()).toEqual(monthlyDates(12));
      // Stored as typed, shown in capitals.
      expect(await form.postcode.inputValue()).toBe("sw1a 1aa");
      expect(await form.defaultLineItem.inputValue()).toBe("Care of Acme Ltd");
      expect(await form.notes.inputValue()).toBe("Gate code 1234");
      expect(await form.country.inputValue()).toBe("United Kingdom");
      await list.page.context().close();
    });
  });

  it("resets the cycle's day when the frequency changes, and clamps the day of month", async () => {
    await withBrindle({}, async (brindle) => {
      const list = await ClientListPage.open(session.browser, brindle);
      const form = await ClientFormPage.open(
        list.page,
        brindle,
        "/clients/new",
      );

      expect(await form.chosen(form.frequency)).toBe("None");
      expect(await form.upcoming.count()).toBe(0);
      await form.frequency.selectOption({ label: "Weekly" });
      expect(await form.chosen(form.day)).toBe("Monday");
      await form.day.selectOption({ label: "Friday" });
      await form.frequency.selectOption({ label: "Monthly" });
      expect(await form.dayOfMonth.inputValue()).toBe("1");

      // The clamp itself is unit-tested; here the page holds the server's limit.
      for (const [typed, kept] of [
        ["31", "28"],
        ["", "1"],
        ["15", "15"],
      ] as const) {
        await form.dayOfMonth.fill(typed);
        expect(await form.dayOfMonth.inputValue(), typed).toBe(kept);
      }

      await form.frequency.selectOption({ label: "Quarterly" });
      expect(await form.dayOfMonth.inputValue()).toBe("1");
      expect(await form.chosen(form.startMonth)).toBe("January");
      expect(await form.upcomingDates()).toHaveLength(4);

      await form.frequency.selectOption({ label: "None" });
      expect(await form.upcoming.count()).toBe(0);
      await form.frequency.selectOption({ label: "Fortnightly" });
      expect(await form.chosen(form.day)).toBe("Monday");
      await list.page.context().close();
    });
  });
});

describe("client checks", () => {
  let brindle: Brindle;

  beforeAll(async () => {
    brindle = await startBrindle();
  });

  afterAll(async () => {
    await brindle?.stop();
  });

  // The order and wording of the checks are the core's (its tables cover
  // them); the screen shows whichever comes back, in place of the last one.
  it("shows the failing check in the red box and writes nothing until all pass", async () => {
    const list = await ClientListPage.open(session.browser, brindle);
    const form = await ClientFormPage.open(list.page, brindle, "/clients/new");
    await form.addItem.click();

    const steps: { change: () => Promise<void>; message: string }[] = [
      {
        change: () => form.name.fill("   "),
        message: "Name is required",
      },
      {
        change: async () => {
          await form.name.fill("Acme Ltd");
          await form.rateField(0, "amount").fill("65");
          await form.itemField(0, "description").fill("Travel");
        },
        message: "Each chargeable item must have a valid amount",
      },
    ];
    for (const { change, message } of steps) {
      await change();
      await form.saveExpectingError(message);
      expect(await form.errorBox.textContent()).toBe(message);
      expect(form.path()).toBe("/clients/new");
      expect(await form.saveButton.textContent()).toBe("Add Client");
    }

    await form.itemField(0, "amount").fill("4.5");
    await form.saveAndLeave();
    await list.loaded();
    expect(await list.rows()).toEqual([
      expect.objectContaining({ name: "Acme Ltd", rates: "£65.00/hr" }),
    ]);
    await list.page.context().close();
  });

  it("refuses a client without rates, after the name", async () => {
    const list = await ClientListPage.open(session.browser, brindle);
    const empty = (await (
      await list.page.context().request.get(brindle.origin + "/api/clients/new")
    ).json()) as Record<string, unknown>;

    for (const { name, message } of [
      { name: "", message: "Name is required" },
      { name: "No Rates Ltd", message: "At least one rate is required" },
    ]) {
      const answer = await postClient(list.page, brindle, {
        ...empty,
        name,
        rates: [],
      });
      expect(answer.status()).toBe(400);
      expect(await answer.json()).toEqual({
        error: { code: "invalid", message },
      });
    }
    await list.page.context().close();
  });
});

describe("client list", () => {
  it("lists clients in stored-name order with their rates and e-mail, and follows changes", async () => {
    const store = new StoreDocument()
      .client("c-apple", "apple", [6500], {
        contacts: [
          { id: "p-1", name: "Ann", email: "ann@apple.test", role: "Billing" },
        ],
      })
      .client("c-zebra", "Zebra", [5000, 8000])
      .client("c-emile", "Émile", [6500])
      .build();
    await withBrindle({ store }, async (brindle) => {
      const list = await ClientListPage.open(session.browser, brindle);

      expect(await list.rows()).toEqual([
        {
          name: "Zebra",
          rates: "2 rates",
          email: null,
          href: "/clients/c-zebra/edit",
        },
        {
          name: "apple",
          rates: "£65.00/hr",
          email: "· ann@apple.test",
          href: "/clients/c-apple/edit",
        },
        {
          name: "Émile",
          rates: "£65.00/hr",
          email: null,
          href: "/clients/c-emile/edit",
        },
      ]);

      const empty = (await (
        await list.page
          .context()
          .request.get(brindle.origin + "/api/clients/new")
      ).json()) as Record<string, unknown>;
      const rates = empty.rates as Record<string, unknown>[];
      const answer = await postClient(list.page, brindle, {
        ...empty,
        name: "Bolt & Co",
        rates: [{ ...rates[0], amount: "40" }],
      });
      expect(answer.status()).toBe(200);
      await expect
        .poll(() => list.names())
        .toEqual(["Bolt & Co", "Zebra", "apple", "Émile"]);
      await list.page.context().close();
    });
  });

  it("sends an address of a client that does not exist back to the list in place", async () => {
    await withBrindle({}, async (brindle) => {
      const list = await ClientListPage.open(session.browser, brindle);
      const before = await list.page.evaluate(() => window.history.length);
      await list.page.goto(brindle.origin + "/clients/no-such-client/edit");
      await list.page.waitForURL((url) => url.pathname === "/clients");
      await list.loaded();
      expect(await list.page.evaluate(() => window.history.length)).toBe(
        before + 1,
      );
      await list.page.context().close();
    });
  });
});

describe("deleting a client", () => {
  it("deletes the client with its entries and its paid invoice once DELETE is typed", async () => {
    const store = new StoreDocument()
      .client("c-acme", "Acme Ltd", [5000])
      .client("c-bolt", "Bolt & Co", [4000])
      .client("c-quiet", "Quiet Ltd", [3000])
      .invoice("inv-paid", "c-acme", "paid")
      .time({
        id: "t-1",
        clientId: "c-acme",
        day: "2025-03-03",
        minutes: 60,
        description: "Lawn care",
        rateInPence: 5000,
        invoiceId: "inv-paid",
      })
      .time({
        id: "t-2",
        clientId: "c-acme",
        day: "2025-03-04",
        minutes: 30,
        description: "Hedge trimming",
        rateInPence: 5000,
        invoiceId: "inv-paid",
      })
      .mileage({
        id: "m-1",
        clientId: "c-acme",
        day: "2025-03-04",
        miles: 12,
        description: "Site visit",
        invoiceId: "inv-paid",
      })
      .time({
        id: "t-bolt",
        clientId: "c-bolt",
        day: "2025-03-05",
        minutes: 45,
        description: "Bolt's work",
      })
      .build();
    await withBrindle({ store }, async (brindle) => {
      const list = await ClientListPage.open(session.browser, brindle);
      const log = new LogHomePage(list.page);
      await log.goto(brindle);
      expect(await log.historyTotal()).toBe("4 total");

      const form = await ClientFormPage.open(
        list.page,
        brindle,
        "/clients/c-acme/edit",
      );
      // The dialog names the client as typed, saved or not.
      await form.name.fill("Acme Holdings");
      await form.deleteButton.click();
      const dialog = form.deletion;
      await dialog.root.waitFor();
      expect(await dialog.title.textContent()).toBe("Delete Acme Holdings?");
      expect(await dialog.counts.allTextContents()).toEqual([
        "2 time entries",
        "1 mileage entry",
        "1 invoice",
      ]);
      expect(await dialog.warning.textContent()).toBe("This cannot be undone.");
      expect(await dialog.fieldHasFocus()).toBe(true);
      expect(await dialog.deleteButton.isDisabled()).toBe(true);

      for (const [typed, enabled] of [
        ["delete", false],
        ["DELETE ", false],
        [" DELETE", false],
        ["DELETE", true],
      ] as const) {
        await dialog.field.fill(typed);
        expect(await dialog.deleteButton.isEnabled(), typed).toBe(enabled);
      }
      await dialog.deleteButton.click();
      await list.page.waitForURL((url) => url.pathname === "/clients");
      await list.loaded();
      await expect.poll(() => list.names()).toEqual(["Bolt & Co", "Quiet Ltd"]);

      await log.goto(brindle);
      expect(await log.historyTotal()).toBe("1 total");
      const gone = await list.page
        .context()
        .request.get(brindle.origin + "/api/clients/c-acme");
      expect(gone.status()).toBe(404);
      await list.page.context().close();
    });
  });

  it("refuses to delete a client with work in a closed year, naming the year, before the dialog opens", async () => {
    const store = new StoreDocument()
      .client("c-acme", "Acme Ltd", [5000])
      .closedYear("2024/25")
      .time({
        id: "t-1",
        clientId: "c-acme",
        day: "2025-03-03",
        minutes: 60,
        description: "Lawn care",
        rateInPence: 5000,
      })
      .build();
    await withBrindle({ store }, async (brindle) => {
      const list = await ClientListPage.open(session.browser, brindle);
      const form = await ClientFormPage.open(
        list.page,
        brindle,
        "/clients/c-acme/edit",
      );
      await form.deleteButton.click();
      await form.errorBox.waitFor();
      expect(await form.errorBox.innerText()).toBe(
        "This client has records in the closed financial year 2024/25. Reopen it in Reports before deleting the client.",
      );
      expect(await form.deletion.root.count()).toBe(0);
      const still = await list.page
        .context()
        .request.get(brindle.origin + "/api/clients/c-acme");
      expect(still.status()).toBe(200);
      await list.page.context().close();
    });
  });

  it("says when a client has no work, and keeps it on Cancel", async () => {
    const store = new StoreDocument()
      .client("c-quiet", "Quiet Ltd", [3000])
      .build();
    await withBrindle({ store }, async (brindle) => {
      const list = await ClientListPage.open(session.browser, brindle);
      const form = await ClientFormPage.open(
        list.page,
        brindle,
        "/clients/c-quiet/edit",
      );
      await form.deleteButton.click();
      const dialog = form.deletion;
      await dialog.root.waitFor();
      expect(await dialog.title.textContent()).toBe("Delete Quiet Ltd?");
      expect(await dialog.counts.allTextContents()).toEqual([
        "No associated entries or invoices",
      ]);
      await dialog.field.fill("DELETE");
      await dialog.cancelButton.click();
      await dialog.root.waitFor({ state: "detached" });
      expect(form.path()).toBe("/clients/c-quiet/edit");

      // Opening it again starts with an empty confirmation.
      await form.deleteButton.click();
      await dialog.root.waitFor();
      expect(await dialog.field.inputValue()).toBe("");
      expect(await dialog.deleteButton.isDisabled()).toBe(true);
      await dialog.cancelButton.click();

      await list.goto(brindle);
      expect(await list.names()).toEqual(["Quiet Ltd"]);
      await list.page.context().close();
    });
  });
});

describe("the client form behind the edit lease", () => {
  it("opens the editors at once and never asks for the lease without a Google account", async () => {
    const store = new StoreDocument()
      .client("c-acme", "Acme Ltd", [5000])
      .build();
    await withBrindle({ store }, async (brindle) => {
      const list = await ClientListPage.open(session.browser, brindle);
      const page = list.page;
      const leaseCalls: string[] = [];
      page.on("request", (request) => {
        if (new URL(request.url()).pathname.startsWith("/api/lease/")) {
          leaseCalls.push(request.url());
        }
      });
      // Notes whether the waiting screen ever shows, however briefly.
      await page.addInitScript(() => {
        const seen = window as unknown as { sawWaiting: boolean };
        seen.sawWaiting = false;
        new MutationObserver(() => {
          if (document.querySelector(".lease-gate--waiting")) {
            seen.sawWaiting = true;
          }
        }).observe(document, { childList: true, subtree: true });
      });

      for (const path of ["/clients/c-acme/edit", "/log/new?type=time"]) {
        await page.goto(brindle.origin + path);
        await page.locator("form .form__save").waitFor();
        expect(
          await page.evaluate(
            () => (window as unknown as { sawWaiting: boolean }).sawWaiting,
          ),
          path,
        ).toBe(false);
      }
      const form = await ClientFormPage.open(
        page,
        brindle,
        "/clients/c-acme/edit",
      );
      await form.name.fill("Acme Holdings");
      await form.saveAndLeave();
      await list.loaded();
      expect(leaseCalls).toEqual([]);
      await page.context().close();
    });
  });

  // No Google account can be connected yet, so the page stands in for a
  // connected one: it answers the frame's, the connection and lease calls itself.
  it("waits, refuses, fails, shows the form read-only on View only, and saves and gives back with the ticket it holds", async () => {
    const store = new StoreDocument()
      .client("c-acme", "Acme Ltd", [5000])
      .build();
    await withBrindle({ store }, async (brindle) => {
      const list = await ClientListPage.open(session.browser, brindle);
      const page = list.page;
      let answerFirst: () => void = () => {};
      const firstAnswer = new Promise<void>((resolve) => {
        answerFirst = resolve;
      });
      const answers: { status: number; json: unknown }[] = [
        { status: 200, json: { result: "held-by-other" } },
        {
          status: 503,
          json: { error: { code: "lease", message: "Lease check timed out" } },
        },
        { status: 503, json: { error: { code: "lease", message: "" } } },
        { status: 200, json: { result: "held-by-other" } },
        { status: 200, json: { result: "acquired", ticket: "k1" } },
        { status: 200, json: { result: "acquired", ticket: "k2" } },
        { status: 200, json: { result: "acquired", ticket: "k3" } },
      ];
      let asked = 0;
      const released: unknown[] = [];
      const releases = () => released.length;
      // The first save is refused as the server refuses one without a live ticket.
      const saves: (string | undefined)[] = [];
      await page.route("**/api/clients/c-acme", async (route) => {
        if (route.request().method() !== "PUT") return route.continue();
        saves.push(route.request().headers()["x-brindle-lease"]);
        if (saves.length > 1) return route.continue();
        return route.fulfill({
          status: 409,
          json: {
            error: {
              code: "lease_refused",
              message: "Being edited on another device. Try again shortly.",
            },
          },
        });
      });
      await page.route("**/api/frame", async (route) => {
        const response = await route.fetch();
        const frame = (await response.json()) as Record<string, unknown>;
        await route.fulfill({
          response,
          json: { ...frame, googleConnected: true },
        });
      });
      await page.route("**/api/connection", (route) =>
        route.fulfill({ json: { connected: true } }),
      );
      await page.route("**/api/lease/acquire", async (route) => {
        if (asked++ === 0) await firstAnswer;
        await route.fulfill(answers.shift() ?? { status: 500, json: {} });
      });
      await page.route("**/api/lease/renew", (route) =>
        route.fulfill({ json: { live: true } }),
      );
      await page.route("**/api/lease/release", (route) => {
        released.push(route.request().postDataJSON());
        return route.fulfill({ json: {} });
      });

      await page.goto(brindle.origin + "/clients/c-acme/edit");
      const form = new ClientFormPage(page);
      const gateText = (text: string) => page.getByText(text, { exact: true });
      await gateText("Checking for edits on other devices…").waitFor();
      answerFirst();

      await gateText("Being edited on another device").waitFor();
      expect(
        await gateText(
          "Another device is currently editing. Wait for it to finish, then retry.",
        ).isVisible(),
      ).toBe(true);
      expect(await form.name.count()).toBe(0);
      expect(await form.deleteButton.count()).toBe(0);

      const retry = page.getByRole("button", { name: "Retry" });
      for (const message of ["Lease check timed out", "Unknown error"]) {
        await retry.click();
        await gateText(message).waitFor();
        expect(
          await gateText("Couldn't connect to Google Drive").isVisible(),
        ).toBe(true);
      }
      await retry.click();
      await gateText("Being edited on another device").waitFor();
      await page.getByRole("button", { name: "View only" }).click();

      await form.loaded();
      expect(await form.name.inputValue()).toBe("Acme Ltd");
      expect(
        await page
          .locator(".client-form")
          .locator("input, select, textarea, button")
          .evaluateAll(
            (controls) =>
              controls.filter((control) => !control.matches(":disabled"))
                .length,
          ),
      ).toBe(0);
      expect(await form.saveButton.count()).toBe(0);
      expect(await form.deleteButton.count()).toBe(0);
      expect(await form.addRate.count()).toBe(0);
      expect(releases()).toBe(0);

      // Held, then left without saving.
      await page.goto(brindle.origin + "/clients/c-acme/edit");
      await form.loaded();
      expect(await form.name.isEnabled()).toBe(true);
      expect(await form.deleteButton.isVisible()).toBe(true);
      await form.backLink.click();
      await list.loaded();
      await expect.poll(releases).toBe(1);

      // Held, refused for want of a live ticket (the typing stays while the
      // gate acquires again), then saved with the new ticket.
      await list.row("Acme Ltd").click();
      await form.loaded();
      await form.name.fill("Acme Holdings");
      await form.saveExpectingError(
        "Being edited on another device. Try again shortly.",
      );
      await expect.poll(() => asked).toBe(7);
      await form.saveButton.waitFor();
      expect(await form.name.inputValue()).toBe("Acme Holdings");
      await form.saveAndLeave();
      await list.loaded();
      await expect.poll(releases).toBe(2);
      expect(saves).toEqual(["k2", "k3"]);
      expect(released).toEqual([{ ticket: "k1" }, { ticket: "k3" }]);
      expect(await list.names()).toEqual(["Acme Holdings"]);
      await page.context().close();
    });
  });
});
