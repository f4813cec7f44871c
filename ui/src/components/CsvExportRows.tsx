import { type ReactNode, useRef, useState } from "react";
import {
  csvExportFiles,
  csvTemplateFiles,
  type DownloadableFile,
  downloadFiles,
} from "../api/download";
import { Icon } from "./Icon";
import "./CsvExportRows.css";

/** The text shown when an export fails: its own message, or "Export failed". */
export function exportFailureMessage(error: unknown): string {
  if (error instanceof Error && error.message.trim() !== "") {
    return error.message;
  }
  return "Export failed";
}

// Outline drawings on the 24-unit grid of the shared icons.
const downloadDrawing = (
  <>
    <path d="M12 4v11M7.5 10.5 12 15l4.5-4.5" />
    <path d="M5 16.5v1.5a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2v-1.5" />
  </>
);
const spreadsheetDrawing = (
  <>
    <rect x="4" y="4" width="16" height="16" rx="2" />
    <path d="M4 9.5h16M4 14.75h16M10 9.5V20" />
  </>
);

function RowIcon({ children }: { children: ReactNode }) {
  return (
    <svg
      className="csv-export-row__icon"
      width={20}
      height={20}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.75}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

/**
 * The two CSV rows of the Settings screen's "Data" card: "Export Data (CSV)"
 * saves the four files of the whole store, "Download CSV Templates" their
 * four header-only templates. A failure goes to `onFailure` (null clears it)
 * so the screen can show it under the card; without `onFailure` it is shown
 * after the rows.
 */
export function CsvExportRows({
  onFailure,
}: {
  onFailure?: (message: string | null) => void;
}) {
  const [exporting, setExporting] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const running = useRef(false);

  const report = (message: string | null) => {
    setFailure(message);
    onFailure?.(message);
  };

  const save = async (
    list: () => Promise<DownloadableFile[]>,
    showBusy: boolean,
  ) => {
    if (running.current) return;
    running.current = true;
    if (showBusy) setExporting(true);
    report(null);
    try {
      await downloadFiles(await list());
    } catch (error) {
      report(exportFailureMessage(error));
    } finally {
      running.current = false;
      if (showBusy) setExporting(false);
    }
  };

  return (
    <>
      <button
        type="button"
        className="csv-export-row"
        disabled={exporting}
        aria-busy={exporting}
        onClick={() => void save(csvExportFiles, true)}
      >
        {exporting ? (
          <Icon
            name="loader"
            className="csv-export-row__icon csv-export-row__spinner"
          />
        ) : (
          <RowIcon>{downloadDrawing}</RowIcon>
        )}
        <span className="csv-export-row__label">
          {exporting ? "Exporting…" : "Export Data (CSV)"}
        </span>
      </button>
      <button
        type="button"
        className="csv-export-row"
        onClick={() => void save(csvTemplateFiles, false)}
      >
        <RowIcon>{spreadsheetDrawing}</RowIcon>
        <span className="csv-export-row__label">Download CSV Templates</span>
      </button>
      {!onFailure && failure !== null && (
        <p className="csv-export-rows__failure" role="alert">
          {failure}
        </p>
      )}
    </>
  );
}
