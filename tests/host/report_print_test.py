#!/usr/bin/env python3
"""The printable billing report printed from the desktop window, under Xvfb (run by xvfb-run).

A store with work in 2024 is imported, the window opens the printable billing report of the year that
starts on 1 January 2024 (the start carried by the link, not the profile's 6 April), and its
"Print / Save PDF" button prints through the host's test mode (BRINDLE_PRINT_TO_PDF) to a PDF whose
text must hold the year's rows and nothing of the toolbar. Needs pdftotext.
"""

import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from host_test import DISMISS_SPLASH  # noqa: E402
from seeded_printing import DATED, SeededWindow, export_document, print_page  # noqa: E402

DAY = 24 * 3600 * 1000
JANUARY_2_2024 = 1704153600000  # London midnight (GMT)


def store_document():
    """Acme with a rate of £60.00, a 50-minute entry with a parking charge and a mileage entry in 2024,
    and a time entry in 2023 that the report must leave out."""
    clients = [{"id": "c-acme", "name": "Acme Ltd", "contacts": [],
                "hourlyRates": [{"id": "r-1", "description": "Standard", "rateInPence": 6000}]}]
    time_entries = [
        {"id": "t-1", "clientId": "c-acme", "date": JANUARY_2_2024, "minutes": 50, "description": "Design review",
         "expenses": [{"id": "x-1", "description": "Parking", "amountInPence": 250}],
         "createdAt": 0, "updatedAt": 0, "$types": DATED},
        {"id": "t-0", "clientId": "c-acme", "date": JANUARY_2_2024 - 3 * DAY, "minutes": 60,
         "description": "Last year's work", "createdAt": 0, "updatedAt": 0, "$types": DATED},
    ]
    mileage = [{"id": "m-1", "clientId": "c-acme", "date": JANUARY_2_2024 + 5 * DAY, "miles": 20,
                "description": "Site visit", "createdAt": 0, "updatedAt": 0, "$types": DATED}]
    return export_document(clients, time_entries, mileage)


class ReportPrintTest(unittest.TestCase):
    def test_printing_the_billing_report_writes_the_years_rows(self):
        scratch = Path(tempfile.mkdtemp(prefix="brindle-report-print-"))
        pdf = scratch / "report.pdf"
        window = SeededWindow(store_document(), {"BRINDLE_PRINT_TO_PDF": str(pdf)})
        try:
            window.run(DISMISS_SPLASH)
            text = print_page(window, "/reports/print?type=entries&fy=2024&fm=1&fd=1", pdf, "3 entries")
            for expected in ["Billing Detail", "Financial Year 2024/25 (1 Jan 2024 – 31 Dec 2024)",
                             "Design review", "50m", "£60.00/hr", "£50.00", "Charge", "Parking", "£2.50",
                             "Mileage", "Site visit", "20 mi", "45p/mi", "£9.00", "Total", "£61.50",
                             "Unbilled", "3 entries — generated"]:
                self.assertIn(expected, text)
            self.assertNotIn("Last year's work", text)
            self.assertNotIn("Print / Save PDF", text)
        finally:
            self.assertEqual(window.close(), 0, "".join(window.stderr))
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
