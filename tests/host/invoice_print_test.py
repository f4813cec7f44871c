#!/usr/bin/env python3
"""The printable invoice printed from the desktop window, under Xvfb (run by xvfb-run).

A store with one draft invoice is imported, the window opens the invoice's printable page, and its
"Print / Save PDF" button prints through the host's test mode (BRINDLE_PRINT_TO_PDF) to a PDF whose
text must hold the invoice; the draft is printed afterwards. Needs pdftotext.
"""

import json
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from host_test import BRINDLE, DISMISS_SPLASH, UNTIL, Window  # noqa: E402

DAY = 24 * 3600 * 1000
MARCH_6_2025 = 1741219200000  # London midnight (GMT)


def store_document():
    """Acme, two billed entries and one draft invoice with a time, a mileage and an expense line."""
    def rows(name, schema, items):
        return {"name": name, "schema": schema, "rowCount": len(items)}, {"tableName": name, "inbound": True,
                                                                           "rows": items}
    dated = {"date": "date", "createdAt": "date", "updatedAt": "date"}
    clients = [{"id": "c-acme", "name": "Acme Ltd", "contacts": [], "hourlyRates": [],
                "address": {"line1": "1 High Street", "town": "Leeds", "postcode": "LS1 1AA",
                            "country": "United Kingdom"}}]
    time_entries = [{"id": "t-1", "clientId": "c-acme", "date": MARCH_6_2025 - 3 * DAY, "minutes": 90,
                     "description": "Design", "invoiceId": "inv-print", "createdAt": 0, "updatedAt": 0,
                     "$types": dated}]
    mileage = [{"id": "m-1", "clientId": "c-acme", "date": MARCH_6_2025 - DAY, "miles": 20,
                "description": "Site visit", "invoiceId": "inv-print", "createdAt": 0, "updatedAt": 0,
                "$types": dated}]
    lines = [
        {"id": "l-1", "type": "time", "description": "Design work", "quantity": 90, "unitRateInPence": 6000,
         "entryIds": ["t-1"]},
        {"id": "l-2", "type": "mileage", "description": "Mileage to site", "quantity": 20,
         "unitRateInPence": 45, "entryIds": ["m-1"]},
        {"id": "l-3", "type": "expense", "description": "Parking charge", "quantity": 1,
         "unitRateInPence": 250, "entryIds": []},
    ]
    invoices = [{"id": "inv-print", "clientId": "c-acme", "number": "INV-0042", "status": "draft",
                 "issuedAt": MARCH_6_2025, "lineItems": lines, "createdAt": 0, "updatedAt": 0,
                 "$types": {"issuedAt": "date", "createdAt": "date", "updatedAt": "date"}}]
    tables = [rows("clients", "id,name", clients), rows("timeEntries", "id,clientId,date,invoiceId", time_entries),
              rows("mileageEntries", "id,clientId,date,invoiceId", mileage),
              rows("invoices", "id,clientId,status,number", invoices), rows("settings", "id", [{"id": 1}])]
    return {"formatName": "dexie", "formatVersion": 1,
            "data": {"databaseName": "brindle", "databaseVersion": 9, "tables": [t for t, _ in tables],
                     "data": [d for _, d in tables]}}


class SeededWindow(Window):
    """A window over a data directory that holds the imported document."""

    def __init__(self, document, extra_env):
        self.seed_dir = Path(tempfile.mkdtemp(prefix="brindle-host-seed-"))
        (self.seed_dir / "seed.json").write_text(json.dumps(document))
        subprocess.run([str(BRINDLE), "import", str(self.seed_dir / "seed.json"), "--data-dir",
                        str(self.seed_dir / "data")], check=True, capture_output=True, timeout=60)
        original = tempfile.mkdtemp
        tempfile.mkdtemp = lambda **_: str(self.seed_dir / "data")
        try:
            super().__init__(extra_env=extra_env)
        finally:
            tempfile.mkdtemp = original

    def close(self):
        status = super().close()
        shutil.rmtree(self.seed_dir, ignore_errors=True)
        return status


class InvoicePrintTest(unittest.TestCase):
    def test_printing_a_draft_writes_its_document_and_marks_it_printed(self):
        scratch = Path(tempfile.mkdtemp(prefix="brindle-print-"))
        pdf = scratch / "invoice.pdf"
        window = SeededWindow(store_document(), {"BRINDLE_PRINT_TO_PDF": str(pdf)})
        try:
            window.run(DISMISS_SPLASH)
            window.run("location.assign('/invoices/inv-print/print'); return null;")
            time.sleep(1)  # the next line must reach the new page, not the one unloading
            window.run(UNTIL + """
                const button = await until(() => [...document.querySelectorAll("button")]
                    .find(b => b.textContent.includes("Print / Save PDF")), "the print button");
                button.click();
                return null;""")
            text = ""
            for _ in range(200):
                if pdf.exists():
                    text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True,
                                          text=True).stdout
                    if "£101.50" in text:
                        break
                time.sleep(0.1)
            for expected in ["INVOICE", "INV-0042", "Acme Ltd", "Design work", "1h 30m", "£90.00",
                             "Mileage to site", "20 mi", "£9.00", "Parking charge", "£2.50", "Total", "£101.50"]:
                self.assertIn(expected, text)
            # Captions are drawn in capitals, and the PDF's text is what is drawn.
            self.assertIn("BILL TO", text)
            self.assertNotIn("Print / Save PDF", text)
            pages = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True).stdout
            self.assertRegex(pages, r"Pages:\s+1\n")
            status = window.run("""const answer = await fetch('/api/invoices/inv-print/screen');
                return (await answer.json()).status;""")
            self.assertEqual(status, "printed")
        finally:
            self.assertEqual(window.close(), 0, "".join(window.stderr))
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
