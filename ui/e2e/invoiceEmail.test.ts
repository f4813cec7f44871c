import { mkdirSync } from "node:fs";
import path from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { ConnectionsPage } from "./pages/connections";
import { InvoiceScreenPage } from "./pages/invoiceScreen";
import { SplashPage } from "./pages/splash";
import { type Brindle, startBrindle } from "./support/brindle";
import { launchBrowser, openBrindle } from "./support/browser";
import {
  type FakeGoogle,
  type PrivateKeyring,
  startFakeGoogle,
  startPrivateKeyring,
} from "./support/fakeGoogle";
import {
  type ExportDocument,
  londonMidnight,
  StoreDocument,
} from "./support/storeDocument";

const screenshots = process.env.BRINDLE_SCREENSHOTS;

interface SentMessage {
  to: string;
  cc: string;
  bcc: string;
  subject: string;
  html: string;
  inline: Record<string, { type: string; base64: string }>;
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

// A 2×2 red PNG: the company logo.
const logo =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==";

/** A draft for a client with three contacts (two share an address) and a profile with a logo. */
function store(): ExportDocument {
  const document = new StoreDocument()
    .client("c-acme", "Smith <& Sons>", [6000], {
      contacts: [
        {
          id: "k1",
          name: "Ann Lee",
          email: "ann@acme.example",
          role: "Accounts",
        },
        { id: "k2", name: "", email: "desk@acme.example", role: "" },
        { id: "k3", name: "Ann (again)", email: "ann@acme.example", role: "" },
      ],
    })
    .build();
  const data = document.data;
  const invoices = data.data.find((t) => t.tableName === "invoices")!;
  invoices.rows.push({
    id: "inv-1",
    clientId: "c-acme",
    number: "INV-001",
    status: "draft",
    issuedAt: londonMidnight("2025-03-06"),
    lineItems: [
      {
        id: "l1",
        type: "expense",
        description: "Parking",
        quantity: 1,
        unitRateInPence: 250,
        entryIds: [],
      },
    ],
    createdAt: londonMidnight("2025-03-06"),
    updatedAt: londonMidnight("2025-03-06"),
    $types: { issuedAt: "date", createdAt: "date", updatedAt: "date" },
  });
  data.tables.find((t) => t.name === "invoices")!.rowCount = 1;
  data.tables.push({ name: "companyProfile", schema: "id", rowCount: 1 });
  data.data.push({
    tableName: "companyProfile",
    inbound: true,
    rows: [
      {
        id: 1,
        name: "Zoë's Café",
        logoDataUrl: logo,
        updatedAt: 0,
        $types: { updatedAt: "date" },
      },
    ],
  });
  return document;
}

/** A server with the store above and the Google account connected through the fake. */
async function connectedBrindle(theme = "light"): Promise<Brindle> {
  const brindle = await startBrindle({
    store: store(),
    prefs: { "brindle-theme": theme },
  });
  const page = await openBrindle(browser, brindle);
  await new SplashPage(page).dismiss();
  await page.goto(`${brindle.origin}/settings/connections`);
  const connections = new ConnectionsPage(page);
  await connections.connect.click();
  await connections.disconnect.waitFor();
  await page.context().close();
  return brindle;
}

async function sent(): Promise<SentMessage[]> {
  return (await google.control("gmail/messages")) as SentMessage[];
}

describe("sending an invoice by e-mail", () => {
  it("offers the contacts, moves and adds addresses, keeps the message, and sends", async () => {
    const brindle = await connectedBrindle();
    try {
      const screen = await InvoiceScreenPage.open(browser, brindle, "inv-1");
      await screen.emailButton.click();
      await screen.sheet.waitFor();
      expect(
        await screen.sheet.locator(".invoice-sheet__title").innerText(),
      ).toBe("Send Invoice");
      expect(await screen.emailRows("To")).toEqual([
        "[x] Ann Lee ann@acme.example (Accounts)",
        "[x] desk@acme.example",
        "[x] Ann (again) ann@acme.example",
      ]);
      expect(await screen.emailGroup("CC").count()).toBe(0);
      const message = screen.sheet.getByPlaceholder(
        "Add a personal note to accompany the invoice…",
      );
      expect(
        await message.evaluate((node) => node === document.activeElement),
      ).toBe(true);
      await message.fill("Hello Ann,\nthe March invoice.");

      // Escape closes; the message is there on the next opening.
      await screen.page.keyboard.press("Escape");
      await screen.sheet.waitFor({ state: "detached" });
      await screen.emailButton.click();
      expect(await message.inputValue()).toBe("Hello Ann,\nthe March invoice.");

      await screen.sheet.getByRole("button", { name: "+ Add CC" }).click();
      expect(
        await screen.sheet.getByRole("button", { name: "+ Add CC" }).count(),
      ).toBe(0);
      await screen
        .emailGroup("CC")
        .locator(".email-group__row", { hasText: "Ann Lee" })
        .locator("input")
        .check();
      expect(await screen.emailRows("To")).toEqual([
        "[ ] Ann Lee ann@acme.example (Accounts)",
        "[x] desk@acme.example",
        "[ ] Ann (again) ann@acme.example",
      ]);
      await screen.typeAddress("To", "no-at-sign", "Enter");
      await screen.typeAddress("To", "  extra@else.example  ", "Add");
      expect((await screen.emailRows("To")).slice(3)).toEqual([
        "[x] extra@else.example (ad hoc)",
      ]);
      expect(
        await screen
          .emailGroup("To")
          .getByPlaceholder("Other email address")
          .inputValue(),
      ).toBe("");

      await screen.sheet
        .getByRole("button", { name: "Send", exact: true })
        .click();
      await screen.successBanner.waitFor();
      expect(await screen.successBanner.innerText()).toBe(
        "Sent to desk@acme.example, extra@else.example",
      );
      await screen.sheet.waitFor({ state: "detached" });
      await screen.waitForBadge("sent");
      const messages = await sent();
      expect(messages).toHaveLength(1);
      expect(messages[0]).toMatchObject({
        to: "desk@acme.example, extra@else.example",
        cc: "ann@acme.example",
        bcc: "",
        subject: "Invoice INV-001 from Zoë's Café",
      });
      expect(await screen.section("Email history")).toEqual([
        expect.stringMatching(
          / \| To: desk@acme.example, extra@else.example \| Cc: ann@acme.example$/,
        ),
      ]);

      // A successful send clears the message.
      await screen.emailButton.click();
      expect(await message.inputValue()).toBe("");

      // The HTML as a mail program draws it, its cid: logo resolved from the inline part.
      const first = messages[0]!;
      const html = first.html.replace(/cid:([^"]+)/g, (_, id: string) => {
        const part = first.inline[id]!;
        return `data:${part.type};base64,${part.base64}`;
      });
      const mail = await browser.newPage();
      await mail.setContent(html);
      expect(
        await mail
          .locator("img")
          .evaluate((img: HTMLImageElement) => img.naturalWidth),
      ).toBe(2);
      expect(await mail.getByText("Smith <& Sons>").count()).toBe(1);
      if (screenshots !== undefined) {
        mkdirSync(screenshots, { recursive: true });
        await mail.screenshot({
          path: path.join(screenshots, "invoice-email.png"),
          fullPage: true,
        });
      }
      await mail.close();
      await screen.page.context().close();
    } finally {
      await brindle.stop();
    }
  });

  it("keeps the sheet open with its recipients and message when Gmail refuses, then sends to a BCC alone", async () => {
    const brindle = await connectedBrindle();
    try {
      const screen = await InvoiceScreenPage.open(browser, brindle, "inv-1");
      await google.control("fail", {
        path: "/gmail/v1/users/me/messages/send",
        mode: "error",
        status: 500,
      });
      await screen.emailButton.click();
      await screen.sheet
        .getByPlaceholder("Add a personal note to accompany the invoice…")
        .fill("Note");
      await screen.sheet
        .getByRole("button", { name: "Send", exact: true })
        .click();
      await screen.noticeBanner.waitFor();
      expect(await screen.noticeBanner.innerText()).toBe(
        "Gmail send failed: The service is currently unavailable.",
      );
      expect(
        await screen.sheet
          .getByPlaceholder("Add a personal note to accompany the invoice…")
          .inputValue(),
      ).toBe("Note");
      expect(
        (await screen.emailRows("To")).every((row) => row.startsWith("[x]")),
      ).toBe(true);
      expect(await screen.successBanner.count()).toBe(0);
      expect(await screen.badge.innerText()).toMatch(/draft/i);
      expect(await sent()).toHaveLength(0);

      // With nobody ticked "Send" waits; a BCC alone goes, and the banner names no one.
      for (const box of await screen
        .emailGroup("To")
        .locator("input[type=checkbox]")
        .all())
        await box.uncheck();
      const send = screen.sheet.getByRole("button", {
        name: "Send",
        exact: true,
      });
      expect(await send.isDisabled()).toBe(true);
      await screen.sheet.getByRole("button", { name: "+ Add BCC" }).click();
      await screen.typeAddress("BCC", "me@zoe.example", "Enter");
      await send.click();
      await screen.successBanner.waitFor();
      expect(await screen.successBanner.textContent()).toBe("Sent to ");
      expect(await sent()).toMatchObject([{ to: "", bcc: "me@zoe.example" }]);
      await screen.page.context().close();
    } finally {
      await brindle.stop();
    }
  });

  it("asks for a Google connection instead of opening the sheet when there is none", async () => {
    const brindle = await startBrindle({ store: store() });
    try {
      const screen = await InvoiceScreenPage.open(browser, brindle, "inv-1");
      await screen.emailButton.click();
      await screen.errorBanner.waitFor();
      expect(await screen.errorBanner.innerText()).toBe(
        "Connect your Google account in Settings to send emails.",
      );
      expect(await screen.sheet.count()).toBe(0);
      await screen.page.context().close();
    } finally {
      await brindle.stop();
    }
  });

  it.runIf(screenshots !== undefined)(
    "draws the sheet in both themes",
    async () => {
      mkdirSync(screenshots!, { recursive: true });
      for (const theme of ["light", "dark"]) {
        const brindle = await connectedBrindle(theme);
        try {
          const screen = await InvoiceScreenPage.open(
            browser,
            brindle,
            "inv-1",
          );
          await screen.emailButton.click();
          await screen.sheet.getByRole("button", { name: "+ Add BCC" }).click();
          await screen.typeAddress("BCC", "me@zoe.example", "Enter");
          await screen.page.screenshot({
            path: path.join(screenshots!, `invoice-email-sheet-${theme}.png`),
          });
          await screen.page.context().close();
        } finally {
          await brindle.stop();
        }
      }
    },
  );
});
