#!/usr/bin/env python3
"""Writes a large export document, streaming, as `brindle export` would write it for a store of years
of work with receipt photos: its size is reached with expenses that carry a 200 kB receipt each.

The header (the tables, their schemas and the schema version) is taken from `brindle export` of an
empty store, so the document follows the program it is tested with.

    python3 tests/support/large_export.py OUT.json [--bytes N] [--brindle build/brindle]
"""

import argparse
import json
import random
import subprocess
import tempfile
from pathlib import Path

DAY = 86_400_000
FIRST_DAY = 1_420_070_400_000  # 1 January 2015, London midnight (GMT)
RECEIPT_CHARACTERS = 200_000  # a 1200 × 1600 photo at quality 70, in base64
BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def empty_export_header(brindle):
    """The document `brindle export` writes for an empty store."""
    with tempfile.TemporaryDirectory(prefix="brindle-large-export-") as directory:
        out = Path(directory) / "empty.json"
        subprocess.run(
            [str(brindle), "export", str(out), "--data-dir", str(Path(directory) / "data")],
            check=True,
            capture_output=True,
            timeout=60,
        )
        return json.loads(out.read_text())


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def clients(count):
    for c in range(count):
        yield {
            "id": f"client-{c}",
            "name": f"Client {c}",
            "contacts": [],
            "hourlyRates": [{"id": f"rate-{c}", "description": "Standard", "rateInPence": 4500}],
            "address": {"line1": "1 High Street", "town": "Leeds", "postcode": "LS1 1AA"},
            "createdAt": FIRST_DAY,
            "$types": {"createdAt": "date"},
        }


def time_entries(count, client_count):
    for i in range(count):
        yield {
            "id": f"time-{i:06d}",
            "clientId": f"client-{i % client_count}",
            "date": FIRST_DAY + (i // 8) * DAY,
            "minutes": 30 + i % 400,
            "rateInPence": 4500,
            "description": f"Work for the week, part {i}",
            "$types": {"date": "date"},
        }


def expenses(count, receipts):
    for i in range(count):
        yield {
            "id": f"expense-{i:06d}",
            "date": FIRST_DAY + (i // 2) * DAY,
            "amountInPence": 100 + i * 37 % 50_000,
            "category": 11 + i % 9,
            "description": f"Expense number {i}, paid by card",
            "receiptDataUrl": receipts[i % len(receipts)],
            "$types": {"date": "date"},
        }


def write_large_export(out, brindle, target_bytes, client_count=50, time_entry_count=20_000):
    """Writes the document to `out`; answers the record counts a restore of it shows."""
    generator = random.Random(11)
    receipts = [
        "data:image/jpeg;base64," + "".join(generator.choice(BASE64) for _ in range(RECEIPT_CHARACTERS))
        for _ in range(8)
    ]
    other_bytes = sum(len(compact(row)) + 1 for row in clients(client_count)) + sum(
        len(compact(row)) + 1 for row in time_entries(time_entry_count, client_count)
    )
    expense_bytes = len(compact(next(expenses(1, receipts)))) + 1
    expense_count = max(1, (target_bytes - other_bytes) // expense_bytes + 1)
    counts = {
        "clients": client_count,
        "timeEntries": time_entry_count,
        "mileageEntries": 0,
        "invoices": 0,
        "expenses": expense_count,
    }
    rows = {
        "clients": lambda: clients(client_count),
        "timeEntries": lambda: time_entries(time_entry_count, client_count),
        "expenses": lambda: expenses(expense_count, receipts),
    }

    document = empty_export_header(brindle)
    data = document["data"]
    for table in data["tables"]:
        table["rowCount"] = counts.get(table["name"], 0)
    head = {key: value for key, value in data.items() if key != "data"}
    with open(out, "w", encoding="utf-8") as file:
        file.write(
            '{"formatName":%s,"formatVersion":%s,"data":%s,"data":['
            % (compact(document["formatName"]), compact(document["formatVersion"]), compact(head)[:-1])
        )
        for index, entry in enumerate(data["data"]):
            name = entry["tableName"]
            file.write(("," if index else "") + '{"tableName":%s,"inbound":true,"rows":[' % compact(name))
            for number, row in enumerate(rows.get(name, lambda: [])()):
                file.write(("," if number else "") + compact(row))
            file.write("]}")
        file.write("]}}")
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--bytes", type=float, default=1e9)
    parser.add_argument("--brindle", default=str(Path(__file__).resolve().parents[2] / "build" / "brindle"))
    arguments = parser.parse_args()
    counts = write_large_export(arguments.out, arguments.brindle, int(arguments.bytes))
    print(compact(counts))


if __name__ == "__main__":
    main()
