import { useRef, useState } from "react";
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
          <Icon name="downloadInset" className="csv-export-row__icon" />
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
        <Icon name="table" className="csv-export-row__icon" />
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
