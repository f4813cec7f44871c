// Builds export documents (the format `brindle import` reads) for tests
// whose data depends on today's date or is too long to keep as a file.

type Row = Record<string, unknown>;

const tables = {
  clients: "id,name",
  timeEntries: "id,clientId,date,invoiceId",
  mileageEntries: "id,clientId,date,invoiceId",
  invoices: "id,clientId,status,number",
  settings: "id",
  closedYears: "id",
} as const;

type TableName = keyof typeof tables;

export interface ExportDocument {
  formatName: "dexie";
  formatVersion: 1;
  data: {
    databaseName: "brindle";
    databaseVersion: number;
    tables: { name: string; schema: string; rowCount: number }[];
    data: { tableName: string; inbound: true; rows: Row[] }[];
  };
}

export type InvoiceStatus = "draft" | "printed" | "sent" | "paid" | "void";

const london = new Intl.DateTimeFormat("en-GB", {
  timeZone: "Europe/London",
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

/** The London calendar day and clock time of an instant: "yyyy-MM-dd HH:mm". */
function londonTime(instant: number): string {
  const part = (type: Intl.DateTimeFormatPartTypes) =>
    london.formatToParts(instant).find((p) => p.type === type)?.value ?? "";
  return `${part("year")}-${part("month")}-${part("day")} ${part("hour")}:${part("minute")}`;
}

/** Today's date in London, moved by `offset` days: "yyyy-MM-dd". */
export function londonDay(offset = 0): string {
  const [year, month, day] = londonTime(Date.now())
    .slice(0, 10)
    .split("-")
    .map(Number);
  return new Date(Date.UTC(year!, month! - 1, day! + offset))
    .toISOString()
    .slice(0, 10);
}

/** A "yyyy-MM-dd" day as the program stores it: the instant of London midnight. */
export function londonMidnight(day: string): number {
  const [year, month, date] = day.split("-").map(Number);
  const utcMidnight = Date.UTC(year!, month! - 1, date!);
  // London is on UTC or one hour ahead of it.
  const instant = [utcMidnight, utcMidnight - 3_600_000].find(
    (candidate) => londonTime(candidate) === `${day} 00:00`,
  );
  if (instant === undefined) throw new Error(`no London midnight on ${day}`);
  return instant;
}

const createdAt = Date.UTC(2025, 0, 1);

/** Time and mileage entries, clients, invoices, closed years and the settings row, as one document. */
export class StoreDocument {
  private readonly rows: Record<TableName, Row[]> = {
    clients: [],
    timeEntries: [],
    mileageEntries: [],
    invoices: [],
    settings: [{ id: 1, mileageRateInPence: 45 }],
    closedYears: [],
  };

  /**
   * A client with one hourly rate per amount given, the first being its
   * default; `fields` adds or replaces members of the record.
   */
  client(
    id: string,
    name: string,
    ratesInPence: number[] = [],
    fields: Row = {},
  ): this {
    this.rows.clients.push({
      id,
      name,
      contacts: [],
      hourlyRates: ratesInPence.map((rateInPence, index) => ({
        id: `${id}-rate-${index + 1}`,
        description: index === 0 ? "Standard" : `Rate ${index + 1}`,
        rateInPence,
      })),
      address: { line1: "", town: "", postcode: "", country: "United Kingdom" },
      createdAt,
      updatedAt: createdAt,
      $types: { createdAt: "date", updatedAt: "date" },
      ...fields,
    });
    return this;
  }

  time(entry: {
    id: string;
    clientId: string;
    day: string;
    minutes: number;
    description: string;
    rateInPence?: number;
    invoiceId?: string;
  }): this {
    const { day, ...fields } = entry;
    this.rows.timeEntries.push(withDates({ ...fields, date: day }));
    return this;
  }

  mileage(entry: {
    id: string;
    clientId: string;
    day: string;
    miles: number;
    description: string;
    invoiceId?: string;
  }): this {
    const { day, ...fields } = entry;
    this.rows.mileageEntries.push(withDates({ ...fields, date: day }));
    return this;
  }

  invoice(id: string, clientId: string, status: InvoiceStatus): this {
    this.rows.invoices.push({
      id,
      clientId,
      number: id.toUpperCase(),
      status,
      issuedAt: londonMidnight("2025-03-01"),
      lineItems: [],
      createdAt,
      updatedAt: createdAt,
      $types: { issuedAt: "date", createdAt: "date", updatedAt: "date" },
    });
    return this;
  }

  detailedEntryStatus(on: boolean): this {
    this.rows.settings[0] = {
      ...this.rows.settings[0],
      detailedEntryStatus: on,
    };
    return this;
  }

  /** A closed financial year ("2024/25") with an all-zero snapshot. */
  closedYear(id: string): this {
    const boxes = ["11", "12", "13", "14", "15", "16", "17", "18", "19"];
    this.rows.closedYears.push({
      id,
      closedAt: createdAt,
      snapshot: {
        turnover: 0,
        expenses: Object.fromEntries(boxes.map((box) => [box, 0])),
        totalExpenses: 0,
        netProfit: 0,
      },
      $types: { closedAt: "date" },
    });
    return this;
  }

  build(): ExportDocument {
    // A table without rows is left out unless every document carries it.
    const names = (Object.keys(tables) as TableName[]).filter(
      (name) => name !== "closedYears" || this.rows[name].length > 0,
    );
    // Rows in ascending key order, as an export writes them.
    const sorted = (name: TableName) =>
      [...this.rows[name]].sort((a, b) =>
        String(a.id) < String(b.id) ? -1 : String(a.id) > String(b.id) ? 1 : 0,
      );
    return {
      formatName: "dexie",
      formatVersion: 1,
      data: {
        databaseName: "brindle",
        databaseVersion: 9,
        tables: names.map((name) => ({
          name,
          schema: tables[name],
          rowCount: this.rows[name].length,
        })),
        data: names.map((name) => ({
          tableName: name,
          inbound: true,
          rows: sorted(name),
        })),
      },
    };
  }
}

/** An entry row with its day as London midnight and its time stamps, typed as dates. */
function withDates(entry: Row & { date: string }): Row {
  return {
    ...entry,
    date: londonMidnight(entry.date),
    createdAt,
    updatedAt: createdAt,
    $types: { date: "date", createdAt: "date", updatedAt: "date" },
  };
}
