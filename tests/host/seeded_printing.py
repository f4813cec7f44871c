"""What the window tests that print share: a window over a store imported from an export document,
and a printable page printed through the host's test mode (BRINDLE_PRINT_TO_PDF) into a PDF's text."""

import json
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from host_test import BRINDLE, UNTIL, Window

DATED = {"date": "date", "createdAt": "date", "updatedAt": "date"}


def export_document(clients=(), time_entries=(), mileage=(), invoices=()):
    """An export document holding these records, and the settings row."""
    def table(name, schema, items):
        return {"name": name, "schema": schema, "rowCount": len(items)}, {"tableName": name, "inbound": True,
                                                                           "rows": list(items)}
    tables = [table("clients", "id,name", clients),
              table("timeEntries", "id,clientId,date,invoiceId", time_entries),
              table("mileageEntries", "id,clientId,date,invoiceId", mileage),
              table("invoices", "id,clientId,status,number", invoices), table("settings", "id", [{"id": 1}])]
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


def print_page(window, path, pdf, ready):
    """Opens the printable page at `path`, presses its "Print / Save PDF" and answers the text of the
    PDF written to `pdf` once it holds `ready` (or whatever it holds after 20 seconds)."""
    window.run(f"location.assign('{path}'); return null;")
    time.sleep(1)  # the next line must reach the new page, not the one unloading
    window.run(UNTIL + """
        const button = await until(() => [...document.querySelectorAll("button")]
            .find(b => b.textContent.includes("Print / Save PDF")), "the print button");
        button.click();
        return null;""")
    text = ""
    for _ in range(200):
        if pdf.exists():
            text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True, text=True).stdout
            if ready in text:
                break
        time.sleep(0.1)
    return text
