import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { FramePage } from "./pages/frame";
import { CompanyProfilePage, SettingsPage } from "./pages/settingsScreens";
import { SplashPage } from "./pages/splash";
import { type Brindle, startBrindle } from "./support/brindle";
import { launchBrowser, openBrindle } from "./support/browser";

let browser: Browser;
let brindle: Brindle;
let page: Page;
let frame: FramePage;

async function visit(path: string): Promise<void> {
  await page.goto(brindle.origin + path);
  await page.getByRole("heading", { level: 1 }).waitFor();
}

async function api<T>(
  method: "GET" | "PUT" | "POST",
  path: string,
  data?: unknown,
): Promise<T> {
  const answer = await page.request.fetch(brindle.origin + path, {
    method,
    data,
    headers: { origin: brindle.origin },
  });
  return (await answer.json()) as T;
}

interface Profile {
  form: Record<string, string | number>;
  logoDataUrl: string;
}

const pngBytes = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  "base64",
);

beforeAll(async () => {
  browser = await launchBrowser();
  brindle = await startBrindle();
  page = await openBrindle(browser, brindle);
  await new SplashPage(page).dismiss();
  frame = new FramePage(page);
});

afterAll(async () => {
  await brindle?.stop();
  await browser?.close();
});

describe("settings", () => {
  let settings: SettingsPage;
  beforeEach(async () => {
    await visit("/settings");
    settings = new SettingsPage(page);
    await settings.rate.waitFor();
  });

  it("shows every section, and its rows lead to their screens", async () => {
    expect(await settings.sectionTitles()).toEqual([
      "Company",
      "Mileage",
      "Making Tax Digital",
      "Display",
      "Integrations",
      "App",
      "Data",
      "Danger Zone",
    ]);
    for (const [row, path, heading] of [
      ["Company Profile", "/settings/company", "Company Profile"],
      ["About Brindle", "/settings/about", "About"],
      ["Connections", "/settings/connections", undefined],
      ["Audit Log", "/settings/audit", undefined],
      ["Import Data", "/settings/import", undefined],
    ] as const) {
      await settings.row(row).click();
      await expect.poll(() => frame.path()).toBe(path);
      if (heading)
        expect(await frame.screenHeading.textContent()).toBe(heading);
      await visit("/settings");
    }
    expect(await page.getByText("Export to Google Sheets").count()).toBe(0);
  });

  it("saves the rate's leading whole number on leaving the field and ignores what is not above 0", async () => {
    await settings.rate.fill("52");
    expect(await settings.rateNote.textContent()).toBe(
      "HMRC approved rate. Currently 52p per mile.",
    );
    await settings.setRate("40.9");
    await settings.status.getByText("Saved").waitFor();
    await expect
      .poll(() => api<{ mileageRateInPence: number }>("GET", "/api/settings"))
      .toMatchObject({ mileageRateInPence: 40 });
    await expect.poll(() => settings.rate.inputValue()).toBe("40");
    // "Saved" goes after two seconds.
    await settings.status.getByText("Saved").waitFor({ state: "detached" });

    for (const ignored of ["0", "-5"]) {
      await settings.setRate(ignored);
      await page.waitForTimeout(300);
      expect(await settings.rate.inputValue()).toBe(ignored);
      expect(await settings.status.getByText("Saved").count()).toBe(0);
    }
    expect(await api("GET", "/api/settings")).toMatchObject({
      mileageRateInPence: 40,
    });
  });

  it("applies the theme at once, keeps it on the device and follows the system on System", async () => {
    await page.emulateMedia({ colorScheme: "light" });
    await settings.theme("Dark").click();
    expect(await settings.isDark()).toBe(true);
    await expect
      .poll(() => brindle.readPrefs())
      .toMatchObject({ "brindle-theme": "dark" });

    await page.reload();
    await settings.rate.waitFor();
    expect(await settings.isDark()).toBe(true);
    expect(await settings.theme("Dark").getAttribute("aria-checked")).toBe(
      "true",
    );

    await settings.theme("System").click();
    expect(await settings.isDark()).toBe(false);
    await page.emulateMedia({ colorScheme: "dark" });
    await expect.poll(() => settings.isDark()).toBe(true);
    await page.emulateMedia({ colorScheme: "light" });
    await expect.poll(() => settings.isDark()).toBe(false);

    await settings.theme("Light").click();
    await page.emulateMedia({ colorScheme: "dark" });
    expect(await settings.isDark()).toBe(false);
    await expect
      .poll(() => brindle.readPrefs())
      .toMatchObject({ "brindle-theme": "light" });
    await page.emulateMedia({ colorScheme: "light" });
  });

  it("chooses calendar quarterly periods and keeps the choice", async () => {
    const periods = settings.row("Quarterly periods");
    const option = (name: string) =>
      periods.getByRole("radio", { name, exact: true });
    expect(await option("Standard").getAttribute("aria-checked")).toBe("true");
    await periods
      .getByText("6 Apr – 5 Jul, 6 Jul – 5 Oct, 6 Oct – 5 Jan, 6 Jan – 5 Apr")
      .waitFor();

    await option("Calendar").click();
    await periods
      .getByText(
        "1 Apr – 30 Jun, 1 Jul – 30 Sep, 1 Oct – 31 Dec, 1 Jan – 31 Mar",
      )
      .waitFor();
    await expect
      .poll(() =>
        api<{ quarterlyPeriods: { value: string } }>("GET", "/api/settings"),
      )
      .toMatchObject({ quarterlyPeriods: { value: "calendar" } });
    await page.reload();
    await settings.rate.waitFor();
    expect(await option("Calendar").getAttribute("aria-checked")).toBe("true");

    await option("Standard").click();
    await expect
      .poll(() =>
        api<{ quarterlyPeriods: { value: string } }>("GET", "/api/settings"),
      )
      .toMatchObject({ quarterlyPeriods: { value: "standard" } });
  });

  it("switches the detailed entry status", async () => {
    expect(await settings.detailedSwitch.getAttribute("aria-checked")).toBe(
      "false",
    );
    await settings.detailedSwitch.click();
    await expect
      .poll(() => api<{ detailedEntryStatus: boolean }>("GET", "/api/settings"))
      .toMatchObject({ detailedEntryStatus: true });
    await page.reload();
    await settings.detailedSwitch.waitFor();
    expect(await settings.detailedSwitch.getAttribute("aria-checked")).toBe(
      "true",
    );
    await settings.detailedSwitch.click();
    await expect
      .poll(() => api<{ detailedEntryStatus: boolean }>("GET", "/api/settings"))
      .toMatchObject({ detailedEntryStatus: false });
  });
});

describe("about", () => {
  it("shows the version, the sentence and the licence", async () => {
    await visit("/settings/about");
    const licence = page.locator(".about__licence-text");
    await licence.waitFor();
    expect(await page.locator(".about__version").textContent()).toMatch(
      /^Version \d+\.\d+/,
    );
    expect(await page.locator(".about__summary").textContent()).toBe(
      "A personal time tracking and invoicing app. Local\u2011first, no account required.",
    );
    expect(await licence.textContent()).toContain(
      "This is free and unencumbered software released into the public domain.",
    );
    await page.getByRole("link", { name: "Back to Settings" }).click();
    await expect.poll(() => frame.path()).toBe("/settings");
  });
});

describe("company profile", () => {
  let profile: CompanyProfilePage;
  beforeEach(async () => {
    await visit("/settings/company");
    profile = new CompanyProfilePage(page);
    await profile.save.waitFor();
  });

  it("opens with the defaults and saves only what changed", async () => {
    expect(await profile.field("Country").inputValue()).toBe("United Kingdom");
    expect(await profile.field("Sign-off").inputValue()).toBe(
      "Thank you for your business.",
    );
    expect(await profile.startDay.inputValue()).toBe("6");
    expect(await profile.startMonth.inputValue()).toBe("4");
    expect(await profile.save.isDisabled()).toBe(true);

    await profile.field("Name").fill("Acme Ltd");
    await profile.field("Postcode").fill("sw1a 1aa");
    await profile.field("Sort code").fill("12-34-56");
    await profile.startDay.selectOption("1");
    await profile.startMonth.selectOption("5");
    expect(
      await profile
        .field("Postcode")
        .evaluate((input) => getComputedStyle(input).textTransform),
    ).toBe("uppercase");
    await profile.save.click();
    await profile.saved.waitFor();
    await expect.poll(() => profile.save.isDisabled()).toBe(true);
    await expect.poll(() => frame.companyName.textContent()).toBe("Acme Ltd");

    const stored = await api<Profile>("GET", "/api/company");
    expect(stored.form).toMatchObject({
      name: "Acme Ltd",
      postcode: "sw1a 1aa",
      sortCode: "12-34-56",
      bankName: "",
      fyMonth: 5,
      fyDay: 1,
    });
  });

  it("takes a picked image as the logo and refuses a file that is not one", async () => {
    await profile.logoPicker.setInputFiles({
      name: "logo.jpg",
      mimeType: "image/jpeg",
      buffer: pngBytes,
    });
    await profile.logoPreview.waitFor();
    await profile.save.click();
    await profile.saved.waitFor();
    const stored = await api<Profile>("GET", "/api/company");
    expect(stored.logoDataUrl).toBe(
      "data:image/png;base64," + pngBytes.toString("base64"),
    );
    await frame.header.locator("img.header__logo").waitFor();

    await profile.removeLogo.click();
    await profile.logoPicker.setInputFiles({
      name: "notes.png",
      mimeType: "image/png",
      buffer: Buffer.from("not a picture at all"),
    });
    await profile.save.click();
    expect(await profile.error.textContent()).toBe(
      "The logo must be a PNG, JPEG, WebP, GIF or SVG image.",
    );

    await profile.logoPicker.setInputFiles({
      name: "huge.png",
      mimeType: "image/png",
      buffer: Buffer.concat([pngBytes, Buffer.alloc(2 * 1024 * 1024)]),
    });
    expect(await profile.error.textContent()).toBe(
      "The logo must be 1 MB or smaller.",
    );
  });
});

describe("demo data and reset", () => {
  it("loads the demonstration business behind DEMO typed exactly, then erases it behind RESET", async () => {
    await visit("/settings");
    const settings = new SettingsPage(page);
    await settings.row("Load Demo Data").click();
    const load = settings.dialogButton("Load Demo Data");
    for (const typed of ["demo", "DEMO ", " DEMO"]) {
      await settings.dialogField.fill(typed);
      expect(await load.isDisabled()).toBe(true);
    }
    await settings.dialogField.fill("DEMO");
    await load.click();
    await expect.poll(() => frame.path()).toBe("/dashboard");
    expect(await settings.dialog.count()).toBe(0);

    const tabs: [string, string, string][] = [
      ["Clients", "/clients", "Brightwater Academy Trust"],
      ["Invoices", "/invoices", "INV-018"],
      ["Expenses", "/expenses/history", "Mobile phone monthly plan"],
      ["Log", "/log/history", "Staff training session"],
    ];
    for (const [, path, text] of tabs) {
      await visit(path);
      await page.getByText(text).first().waitFor();
    }
    expect(await frame.companyName.textContent()).toBe("Northgate Consulting");

    await visit("/settings");
    await settings.row("Reset Database").click();
    await settings.dialog.getByText("Reset Database?").waitFor();
    await settings.dialogButton("Continue").click();
    await settings.dialog.getByText("Final Confirmation").waitFor();
    const erase = settings.dialogButton("Erase Everything");
    for (const typed of ["reset", "RESET "]) {
      await settings.dialogField.fill(typed);
      expect(await erase.isDisabled()).toBe(true);
    }
    await settings.dialogField.fill("RESET");
    await erase.click();
    await expect.poll(() => frame.path()).toBe("/dashboard");

    await visit("/clients");
    expect(await page.getByText("Brightwater Academy Trust").count()).toBe(0);
    expect(await api("GET", "/api/settings")).toMatchObject({
      mileageRateInPence: 45,
      detailedEntryStatus: false,
    });
    const stored = await api<Profile>("GET", "/api/company");
    expect(stored.form).toMatchObject({ name: "", country: "United Kingdom" });
    expect(stored.logoDataUrl).toBe("");
  });
});
