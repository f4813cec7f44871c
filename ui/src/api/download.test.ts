import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { downloadFiles, pauseBetweenFiles } from "./download";
import { exportFailureMessage } from "../components/CsvExportRows";
import { ApiError } from "./client";

const files = [
  { name: "clients.csv", url: "/api/exports/csv/clients.csv" },
  { name: "time-entries.csv", url: "/api/exports/csv/time-entries.csv" },
  { name: "expenses.csv", url: "/api/exports/csv/expenses.csv" },
];

// A page with just enough DOM for a link to be made and clicked: each click
// is noted with the moment it happened.
function fakePage(host?: {
  invoke: (command: string, args: unknown) => unknown;
}) {
  const clicks: { href: string; download: string; at: number }[] = [];
  const page = {
    createElement: () => {
      const link = {
        href: "",
        download: "",
        rel: "",
        style: {},
        click: () =>
          clicks.push({
            href: link.href,
            download: link.download,
            at: Date.now(),
          }),
        remove: () => {},
      };
      return link;
    },
    body: { append: () => {} },
  };
  vi.stubGlobal("document", page);
  vi.stubGlobal("window", host ? { __BRINDLE_HOST__: host } : {});
  return clicks;
}

describe("downloadFiles", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("in a browser saves each file by its name, in order, with the pause between them", async () => {
    const clicks = fakePage();
    const start = Date.now();
    const done = downloadFiles(files);
    await vi.runAllTimersAsync();
    expect(await done).toBe(true);
    expect(clicks.map(({ href, download }) => [href, download])).toEqual(
      files.map(({ url, name }) => [url, name]),
    );
    expect(clicks.map(({ at }) => at - start)).toEqual([
      0,
      pauseBetweenFiles,
      2 * pauseBetweenFiles,
    ]);
  });

  it("in the window asks the host once for a folder for all the names first", async () => {
    const invoke = vi.fn().mockResolvedValue(true);
    const clicks = fakePage({ invoke });
    const done = downloadFiles(files);
    await vi.runAllTimersAsync();
    expect(await done).toBe(true);
    expect(invoke).toHaveBeenCalledExactlyOnceWith("choose_download_folder", {
      names: ["clients.csv", "time-entries.csv", "expenses.csv"],
    });
    expect(clicks).toHaveLength(3);
  });

  it("saves nothing when the folder question is cancelled", async () => {
    const clicks = fakePage({ invoke: vi.fn().mockResolvedValue(false) });
    const done = downloadFiles(files);
    await vi.runAllTimersAsync();
    expect(await done).toBe(false);
    expect(clicks).toEqual([]);
  });
});

describe("exportFailureMessage", () => {
  it.each([
    [
      new ApiError("unavailable", "The store could not be opened.", 503),
      "The store could not be opened.",
    ],
    [
      new Error("Brindle could not save the file."),
      "Brindle could not save the file.",
    ],
    [new Error(""), "Export failed"],
    ["a thrown text", "Export failed"],
    [undefined, "Export failed"],
  ])("%s shows %s", (error, shown) => {
    expect(exportFailureMessage(error)).toBe(shown);
  });
});
