#!/usr/bin/env python3
"""Files the page downloads, saved by the desktop window under Xvfb (run by xvfb-run).

The host's test mode (BRINDLE_DOWNLOAD_DIR) saves every download into one folder without a dialog and
answers the folder question at once. The page starts the downloads as the interface does: it asks the
host for one folder for a set of files, then clicks a link with `download` for each. The files saved
are read back with Python's csv module.
"""

import csv
import io
import re
import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from host_test import FIRST_SCREEN, PageError  # noqa: E402
from seeded_printing import SeededWindow  # noqa: E402

MARCH_6_2025 = 1741219200000  # London midnight (GMT)
NAMES = ["clients.csv", "time-entries.csv", "mileage-entries.csv", "expenses.csv"]

# What downloadFiles in ui/src/api/download.ts does, given the list the server answers.
DOWNLOAD_SET = """
const answer = await fetch(%(list)r);
const { files } = await answer.json();
const chosen = await window.__BRINDLE_HOST__.invoke("choose_download_folder", { names: files.map(f => f.name) });
if (!chosen) return false;
for (const [index, file] of files.entries()) {
  if (index > 0) await new Promise(r => setTimeout(r, 250));
  const link = document.createElement("a");
  link.href = file.url;
  link.download = file.name;
  document.body.append(link);
  link.click();
  link.remove();
}
return true;
"""


def store_document():
    """One client whose name needs quoting and one time entry of 90 minutes."""
    dated = {"date": "date", "createdAt": "date", "updatedAt": "date"}
    clients = [{"id": "c-acme", "name": "Acme, \"the\" Ltd", "contacts": [], "hourlyRates": [
        {"id": "r1", "description": "Standard", "rateInPence": 6000}],
        "address": {"line1": "1 High Street", "town": "Leeds", "postcode": "LS1 1AA", "country": "United Kingdom"}}]
    entries = [{"id": "t-1", "clientId": "c-acme", "date": MARCH_6_2025, "minutes": 90, "rateInPence": 6000,
                "description": "Design\nand build", "createdAt": 0, "updatedAt": 0, "$types": dated}]
    tables = [("clients", "id,name", clients), ("timeEntries", "id,clientId,date,invoiceId", entries),
              ("settings", "id", [{"id": 1}])]
    return {"formatName": "dexie", "formatVersion": 1,
            "data": {"databaseName": "brindle", "databaseVersion": 9,
                     "tables": [{"name": n, "schema": s, "rowCount": len(r)} for n, s, r in tables],
                     "data": [{"tableName": n, "inbound": True, "rows": r} for n, _, r in tables]}}


def rows_of(file):
    return list(csv.reader(io.StringIO(file.read_text(encoding="utf-8"), newline="")))


class DownloadTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="brindle-downloads-"))
        self.window = SeededWindow(store_document(), {"BRINDLE_DOWNLOAD_DIR": str(self.folder)})
        self.window.run(FIRST_SCREEN)

    def tearDown(self):
        status = self.window.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        self.assertEqual(status, 0, "".join(self.window.stderr))

    def saved(self, count):
        """Waits until the host reports `count` downloads saved; answers their files in that order."""
        pattern = re.compile(r"^Downloaded to (.+)$")
        for _ in range(200):
            files = [Path(m.group(1)) for line in self.window.stderr if (m := pattern.match(line.strip()))]
            if len(files) >= count:
                return files
            time.sleep(0.05)
        self.fail(f"{count} downloads were not saved; stderr:\n" + "".join(self.window.stderr))

    def test_the_export_saves_its_four_files_into_one_folder_and_they_read_back(self):
        self.assertTrue(self.window.run(DOWNLOAD_SET % {"list": "/api/exports/csv"}))
        # The four downloads run side by side, so they may finish in any order.
        files = {f.name: f for f in self.saved(4)}
        self.assertEqual(sorted(files), sorted(NAMES))
        self.assertTrue(all(f.parent == self.folder for f in files.values()))
        clients, time_entries, mileage, expenses = (rows_of(files[name]) for name in NAMES)
        self.assertEqual(clients[0][:3], ["Name", "Contact Name", "Email"])
        self.assertEqual(clients[1][0], 'Acme, "the" Ltd')
        self.assertEqual(clients[1][10:12], ["Standard", "60.00"])
        self.assertEqual(time_entries, [["Date", "Client", "Description", "Hours", "Rate (£)", "Notes"],
                                        ["2025-03-06", 'Acme, "the" Ltd', "Design\nand build", "1.50", "60.00", ""]])
        self.assertEqual(mileage, [["Date", "Client", "Description", "Miles", "Notes"]])
        self.assertEqual(expenses, [["Date", "Amount (£)", "Category", "Description", "Notes"]])

        # A second set keeps the first: the names that exist are numbered.
        self.assertTrue(self.window.run(DOWNLOAD_SET % {"list": "/api/exports/csv-templates"}))
        templates = {f.name: f for f in self.saved(8)[4:]}
        self.assertEqual(sorted(templates), sorted(n.replace(".csv", "-template.csv") for n in NAMES))
        self.assertEqual(rows_of(templates["expenses-template.csv"]),
                         [["Date", "Amount (£)", "Category", "Description", "Notes"]])
        self.window.run("""const link = document.createElement("a");
            link.href = "/api/exports/csv/clients.csv"; link.download = "clients.csv";
            document.body.append(link); link.click(); link.remove(); return null;""")
        again = self.saved(9)[8]
        self.assertEqual(again.name, "clients (1).csv")
        self.assertEqual(again.read_bytes(), files["clients.csv"].read_bytes())

    def test_the_folder_question_takes_file_names_only(self):
        for args, message in [({}, "needs the names"), ({"names": []}, "needs the names"),
                              ({"names": [3]}, "takes file names as texts")]:
            with self.assertRaisesRegex(PageError, message):
                self.window.run(f"return await window.__BRINDLE_HOST__.invoke('choose_download_folder', "
                                f"{args!r});".replace("'names'", "names"))


if __name__ == "__main__":
    unittest.main()
