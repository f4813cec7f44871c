#!/usr/bin/env python3
"""The printable invoice printed from the desktop window, under Xvfb (run by xvfb-run).

A store with one draft invoice is imported, the window opens the invoice's printable page, and its
"Print / Save PDF" button prints through the host's test mode (BRINDLE_PRINT_TO_PDF) to a PDF whose
text must hold the invoice; the draft is printed afterwards. Needs pdftotext.
"""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from host_test import DISMISS_SPLASH  # noqa: E402
from seeded_printing import DATED, SeededWindow, export_document, print_page  # noqa: E402

DAY = 24 * 3600 * 1000
MARCH_6_2025 = 1741219200000  # London midnight (GMT)


def store_document():
    """Acme, two billed entries and one draft invoice with a time, a mileage and an expense line."""
    clients = [{"id": "c-acme", "name": "Acme Ltd", "contacts": [], "hourlyRates": [],
                "address": {"line1": "1 High Street", "town": "Leeds", "postcode": "LS1 1AA",
                            "country": "United Kingdom"}}]
    time_entries = [{"id": "t-1", "clientId": "c-acme", "date": MARCH_6_2025 - 3 * DAY, "minutes": 90,
                     "description": "Design", "invoiceId": "inv-print", "createdAt": 0, "updatedAt": 0,
                     "$types": DATED}]
    mileage = [{"id": "m-1", "clientId": "c-acme", "date": MARCH_6_2025 - DAY, "miles": 20,
                "description": "Site visit", "invoiceId": "inv-print", "createdAt": 0, "updatedAt": 0,
                "$types": DATED}]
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
    return export_document(clients, time_entries, mileage, invoices)


class InvoicePrintTest(unittest.TestCase):
    def test_printing_a_draft_writes_its_document_and_marks_it_printed(self):
        scratch = Path(tempfile.mkdtemp(prefix="brindle-print-"))
        pdf = scratch / "invoice.pdf"
        window = SeededWindow(store_document(), {"BRINDLE_PRINT_TO_PDF": str(pdf)})
        try:
            window.run(DISMISS_SPLASH)
            text = print_page(window, "/invoices/inv-print/print", pdf, "£101.50")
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
