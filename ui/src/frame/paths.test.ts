import { describe, expect, it } from "vitest";
import { paths } from "./paths";
import { matchRoute } from "./routeMatch";
import { routes } from "./routes";

describe("paths", () => {
  // Ids the program does not make itself (imported records) still round-trip.
  const awkward = "a/b c?d#e%f";
  const cases: [path: string, pattern: string, params: object][] = [
    [paths.dashboard(), "dashboard", {}],
    [paths.reports("invoices", false), "reports", {}],
    [paths.log(), "log", {}],
    [paths.logHistory(), "log/history", {}],
    [paths.newEntry("mileage", "2025-03-04"), "log/new", {}],
    [
      paths.editEntry("mileage", awkward),
      "log/:type/:id/edit",
      { type: "mileage", id: awkward },
    ],
    [paths.clients(), "clients", {}],
    [paths.newClient(), "clients/new", {}],
    [paths.editClient(awkward), "clients/:id/edit", { id: awkward }],
    [paths.invoices(), "invoices", {}],
    [paths.invoice("inv 7"), "invoices/:id", { id: "inv 7" }],
    [paths.invoiceHistory(), "invoices/history", {}],
    [paths.newInvoice(), "invoices/new", {}],
    [paths.newInvoice(awkward), "invoices/new", {}],
    [paths.printableInvoice(awkward), "invoices/:id/print", { id: awkward }],
    [paths.reports(), "reports", {}],
    [paths.reports("invoices", false), "reports", {}],
    [
      paths.printableReport("entries", { fy: 2024, fm: 1, fd: 1 }, true),
      "reports/print",
      {},
    ],
    [paths.expenses(), "expenses", {}],
    [paths.settings(), "settings", {}],
    [paths.importData(), "settings/import", {}],
    [paths.auditLog(), "settings/audit", {}],
    [paths.backups(), "settings/backups", {}],
  ];

  it.each(cases)("%s is the route %s", (path, pattern, params) => {
    const url = new URL(path, "http://brindle.test");
    const match = matchRoute(routes, url.pathname);
    expect(match?.route.path).toBe(pattern);
    expect(match?.params).toEqual(params);
  });

  it("carries a new entry's kind and day in the query", () => {
    const query = (path: string) =>
      Object.fromEntries(new URL(path, "http://brindle.test").searchParams);
    expect(query(paths.newEntry("time", "2025-03-04"))).toEqual({
      type: "time",
      date: "2025-03-04",
    });
    expect(query(paths.newEntry("mileage"))).toEqual({ type: "mileage" });
  });
});
