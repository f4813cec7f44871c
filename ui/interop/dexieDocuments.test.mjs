// Export documents exchanged with the format's reference library (dexie-export-import over an
// in-memory IndexedDB): a document the library writes imports into Brindle with equal records, and
// a document Brindle exports reads back in the library with equal records.
//
//   BRINDLE_BIN=build/brindle node --test interop/
import "fake-indexeddb/auto";
import Dexie from "dexie";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";

// The library looks for the browser's `self` and FileReader, which Node does not have.
globalThis.self ??= globalThis;
globalThis.FileReader ??= class {
  readAsText(blob) {
    this.#settle(blob.text());
  }
  readAsArrayBuffer(blob) {
    this.#settle(blob.arrayBuffer());
  }
  #settle(reading) {
    reading.then(
      (result) => {
        this.result = result;
        this.onload?.({ target: this });
      },
      (error) => {
        this.error = error;
        this.onerror?.({ target: this });
      },
    );
  }
};
const { exportDB, importDB } = await import("dexie-export-import");

const here = path.dirname(fileURLToPath(import.meta.url));
const brindle =
  process.env.BRINDLE_BIN ?? path.resolve(here, "../../build/brindle");
const work = mkdtempSync(path.join(tmpdir(), "brindle-interop-"));
after(() => rmSync(work, { recursive: true, force: true }));

// The store's tables with their schema strings, in store order.
const stores = {
  clients: "id,name",
  timeEntries: "id,clientId,date,invoiceId",
  mileageEntries: "id,clientId,date,invoiceId",
  invoices: "id,clientId,status,number",
  settings: "id",
  companyProfile: "id",
  connections: "id",
  expenses: "id,date,category",
  closedYears: "id",
};

function run(...args) {
  return execFileSync(brindle, args, {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "pipe"],
  });
}

function openStore(name) {
  const db = new Dexie(name);
  db.version(9).stores(stores);
  return db;
}

// Dates as their milliseconds, so that two invalid dates compare equal.
function comparable(value) {
  if (value instanceof Date) return { date: String(value.getTime()) };
  if (Array.isArray(value)) return value.map(comparable);
  if (value && typeof value === "object")
    return Object.fromEntries(
      Object.entries(value).map(([key, member]) => [key, comparable(member)]),
    );
  return value;
}

async function tablesOf(db) {
  const tables = {};
  for (const name of Object.keys(stores))
    tables[name] = comparable(await db.table(name).toArray());
  return tables;
}

// Records with every kind of value a backup carries, the same Date object held twice in a record
// (written as a reference to its first place), arrays, nested records, and values JSON cannot carry.
function records() {
  const created = new Date(Date.UTC(2025, 3, 6, 9, 30));
  return {
    clients: [
      {
        id: "c1",
        name: "Émile & Co",
        contacts: [{ id: "k1", name: "Ann", email: "ann@example.com" }],
        hourlyRates: [{ id: "r1", description: "Standard", rateInPence: 5000 }],
        createdAt: created,
        updatedAt: created,
      },
      { id: "c2", name: "Bolt", contacts: [], hourlyRates: [] },
    ],
    timeEntries: [
      {
        id: "t1",
        clientId: "c1",
        date: new Date(Date.UTC(2025, 3, 5)),
        minutes: 90,
        invoiceId: undefined,
        startedAt: new Date(NaN),
        ratio: NaN,
        cap: Infinity,
        floor: -Infinity,
      },
    ],
    invoices: [
      {
        id: "i1",
        clientId: "c1",
        status: "sent",
        number: "INV-001",
        emailLog: [
          { to: "a@example.com", sentAt: new Date(5) },
          { to: "b@example.com", sentAt: new Date(6) },
        ],
      },
    ],
    settings: [{ id: 1, mileageRateInPence: 45 }],
    expenses: [
      { id: "x1", date: created, category: "travel", amountInPence: 1234 },
    ],
    closedYears: [{ id: "2023-24", closedAt: created }],
  };
}

test("a document the library writes imports with equal records and exports back to equal records", async () => {
  const source = openStore("brindle");
  const written = records();
  for (const [table, rows] of Object.entries(written))
    await source.table(table).bulkAdd(rows);
  const expected = await tablesOf(source);
  const libraryDocument = await (await exportDB(source)).text();
  await source.delete();
  // The library's own forms are in the document, so this reads them.
  assert.match(libraryDocument, /"arrayNonindexKeys"/);
  assert.match(libraryDocument, /"#"/);

  const data = path.join(work, "data");
  writeFileSync(path.join(work, "library.json"), libraryDocument);
  assert.equal(
    run("import", path.join(work, "library.json"), "--data-dir", data),
    "Imported 2 clients, 1 time entries, 0 mileage entries, 1 invoices and 1 expenses\n",
  );
  run("export", path.join(work, "brindle.json"), "--data-dir", data);

  const brindleDocument = readFileSync(path.join(work, "brindle.json"), "utf8");
  const restored = await importDB(new Blob([brindleDocument]));
  try {
    assert.equal(restored.name, "brindle");
    assert.equal(restored.verno, 9);
    assert.deepEqual(await tablesOf(restored), expected);
  } finally {
    restored.close();
  }
});
