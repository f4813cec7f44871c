import { describe, expect, it } from "vitest";
import { isWithin, matchRoute } from "./routeMatch";
import { routes } from "./routes";

describe("matchRoute over the route table", () => {
  const cases: [path: string, pattern: string | undefined, params?: object][] =
    [
      ["/dashboard", "dashboard", {}],
      ["/log", "log", {}],
      ["/log/history", "log/history", {}],
      ["/log/new", "log/new", {}],
      [
        "/log/time/abc-123/edit",
        "log/:type/:id/edit",
        { type: "time", id: "abc-123" },
      ],
      [
        "/log/mileage/m1/edit",
        "log/:type/:id/edit",
        { type: "mileage", id: "m1" },
      ],
      ["/clients/new", "clients/new", {}],
      ["/clients/c1/edit", "clients/:id/edit", { id: "c1" }],
      // Static segments win over parameters, wherever they sit in the table.
      ["/invoices/history", "invoices/history", {}],
      ["/invoices/new", "invoices/new", {}],
      ["/invoices/inv-7", "invoices/:id", { id: "inv-7" }],
      ["/invoices/inv-7/print", "invoices/:id/print", { id: "inv-7" }],
      ["/invoices/history/print", "invoices/:id/print", { id: "history" }],
      ["/expenses/history", "expenses/history", {}],
      ["/expenses/new", "expenses/new", {}],
      ["/expenses/e1/edit", "expenses/:id/edit", { id: "e1" }],
      ["/settings/audit", "settings/audit", {}],
      ["/reports/print", "reports/print", {}],
      ["/oauth/callback", "oauth/callback", {}],
      // Parameters arrive decoded; a trailing slash changes nothing.
      ["/invoices/a%20b", "invoices/:id", { id: "a b" }],
      ["/settings/company/", "settings/company", {}],
      // No route.
      ["/", undefined],
      ["/nowhere", undefined],
      ["/logs", undefined],
      ["/Dashboard", undefined],
      ["/invoices/inv-7/edit", undefined],
      ["/log/time/abc/edit/more", undefined],
      ["/reports/2024", undefined],
    ];

  it.each(cases)("%s → %s", (path, pattern, params) => {
    const match = matchRoute(routes, path);
    expect(match?.route.path).toBe(pattern);
    if (params) expect(match?.params).toEqual(params);
  });

  it("prefers the static segment whatever the order of the table", () => {
    const table = [{ path: "a/:x/c" }, { path: "a/:x/:y" }, { path: "a/b/:y" }];
    expect(matchRoute(table, "/a/b/c")?.route.path).toBe("a/b/:y");
    expect(matchRoute(table, "/a/z/c")?.route.path).toBe("a/:x/c");
    expect(matchRoute([...table].reverse(), "/a/b/c")?.route.path).toBe(
      "a/b/:y",
    );
  });
});

describe("isWithin", () => {
  const cases: [path: string, route: string, within: boolean][] = [
    ["/log", "/log", true],
    ["/log/history", "/log", true],
    ["/log/time/abc/edit", "/log", true],
    ["/logs", "/log", false],
    ["/settings/company", "/settings", true],
    ["/dashboard", "/log", false],
    ["/", "/dashboard", false],
  ];

  it.each(cases)("%s within %s: %s", (path, route, within) => {
    expect(isWithin(path, route)).toBe(within);
  });
});
