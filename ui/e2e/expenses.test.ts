import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import {
  ExpenseFormPage,
  ExpenseHistoryPage,
  ExpensesHomePage,
  openExpenses,
} from "./pages/expenseScreens";
import { useSession } from "./support/session";

const session = useSession();
const { withBrindle } = session;

/** A 1600 × 1200 JPEG made by ImageMagick, as a camera would hand it over. */
function photo(): Buffer {
  const file = path.join(
    mkdtempSync(path.join(tmpdir(), "receipt-")),
    "photo.jpg",
  );
  execFileSync("convert", [
    "-size",
    "1600x1200",
    "gradient:white-orange",
    file,
  ]);
  return readFileSync(file);
}

describe("expenses", () => {
  it("adds an expense with a receipt, lists it by day, shows the receipt full-screen and filters the history", async () => {
    await withBrindle({}, async (brindle) => {
      const page = await openExpenses(session.browser, brindle);
      const home = new ExpensesHomePage(page);
      expect(await home.emptyState.innerText()).toBe(
        "No expenses recorded yet.\n\nTrack your business expenses for your SA103 tax return.",
      );

      await home.addButton.click();
      const form = new ExpenseFormPage(page);
      await form.heading.filter({ hasText: "Add Expense" }).waitFor();
      expect(await form.category.inputValue()).toBe("19");

      // A file that is no image keeps the form as it was.
      await form.pick("receipt.jpg", "image/jpeg", Buffer.from("not a photo"));
      await form.errorBox
        .filter({ hasText: "Failed to process image" })
        .waitFor();
      expect(await form.addReceipt.isVisible()).toBe(true);

      // Over 25 MB is refused from the request's headers, with its own message.
      await form.pick("huge.jpg", "image/jpeg", Buffer.alloc(26 * 1024 * 1024));
      await form.errorBox
        .filter({
          hasText: "This photo is larger than 25 MB. Choose a smaller one.",
        })
        .waitFor();

      await form.pick("receipt.jpg", "image/jpeg", photo());
      await form.thumbnail.waitFor();
      expect(await form.receiptSize()).toEqual({ width: 1200, height: 900 });

      await form.saveButton.click();
      await form.errorBox
        .filter({ hasText: "Description is required" })
        .waitFor();
      await form.description.fill("Train to Leeds");
      await form.amount.fill("0.004");
      await form.saveButton.click();
      await form.errorBox
        .filter({ hasText: "Please enter a valid amount" })
        .waitFor();
      await form.amount.fill("12.345");
      await form.category.selectOption({
        label: "Car, van and travel expenses",
      });
      await form.saveButton.click();

      await page.waitForURL(brindle.origin + "/expenses");
      await page.locator(".expense-row").waitFor();
      expect(await home.groups()).toEqual([
        {
          label: "Today",
          rows: [
            {
              description: "Train to Leeds",
              detail: "Car, van and travel expenses",
              amount: "£12.35",
            },
          ],
        },
      ]);
      expect(await home.recentTotal.innerText()).toMatch(
        /Recent total\s*£12\.35/,
      );

      await page.locator(".expense-row").click();
      await form.heading.filter({ hasText: "Edit Expense" }).waitFor();
      expect(await form.amount.inputValue()).toBe("12.35");
      await form.thumbnail.waitFor();
      await form.thumbnail.click();
      await form.fullScreen.waitFor();
      await form.fullScreen.click();
      await form.fullScreen.waitFor({ state: "detached" });

      await page.goto(brindle.origin + "/expenses/history");
      const history = new ExpenseHistoryPage(page);
      await history.summary.waitFor();
      expect(await history.summary.innerText()).toMatch(/1 expense\s*£12\.35/);
      await history.filtersButton.click();
      await history.category.selectOption({
        label: "Rent, rates, power and insurance costs",
      });
      await history.emptyState
        .filter({ hasText: "No expenses found." })
        .waitFor();
      expect(await history.summary.innerText()).toMatch(/0 expenses\s*£0\.00/);
      expect(await history.filterCount.innerText()).toBe("1");
      await history.category.selectOption({
        label: "Car, van and travel expenses",
      });
      await page.locator(".expense-row").waitFor();
      const rows = await history.rows();
      expect(rows).toHaveLength(1);
      expect(rows[0]?.detail).toMatch(
        /^\d{1,2} \w{3} \d{4} · Car, van and travel expenses$/,
      );
      await history.clearFilters.click();
      await history.filterCount.waitFor({ state: "detached" });
      await page.context().close();
    });
  });
});
