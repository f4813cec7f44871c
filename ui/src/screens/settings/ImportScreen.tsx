import { useRef, useState } from "react";
import { toApiError } from "../../api/client";
import {
  type ImportCheck,
  type ImportKindKey,
  checkImportFile,
  getImportScreen,
  runImport,
} from "../../api/csvImport";
import { type JobState, useJob } from "../../api/jobs";
import { useLiveView } from "../../api/liveView";
import { BackLink } from "../../components/BackLink";
import { Icon } from "../../components/Icon";
import { JobProgress } from "../../components/JobProgress";
import { useDelayedFlag } from "../../components/useDelayedFlag";
import { ViewError } from "../../components/ViewError";
import { paths } from "../../frame/paths";
import {
  ImportErrorsCard,
  ImportPreview,
  ImportSummary,
} from "./ImportCheckSections";
import { ImportColumnsCard } from "./ImportColumnsCard";
import { ImportErrorsDialog } from "./ImportErrorsDialog";
import { ImportFileArea } from "./ImportFileArea";
import { ImportKindPicker } from "./ImportKindPicker";
import { type ImportResult, ImportResultMessage } from "./ImportResultMessage";
import "../../components/Form.css";
import "./ImportScreen.css";

interface Source {
  name: string;
  /** Undefined while the server reads and checks the file. */
  check: ImportCheck | undefined;
}

/**
 * /settings/import: choose the kind of data, choose a CSV file, see every
 * problem by row, and import when every row is valid or a skipped duplicate
 * client. The server reads and checks the file once, when it is chosen, and
 * keeps the checked rows; the page holds only what it shows. Work the
 * server runs as a job shows its progress below the file or above the
 * import button.
 */
export function ImportScreen() {
  const live = useLiveView(getImportScreen, []);
  const view = live.data;
  const [kindKey, setKindKey] = useState<ImportKindKey>("clients");
  const [source, setSource] = useState<Source | undefined>(undefined);
  const [result, setResult] = useState<ImportResult | undefined>(undefined);
  const [importing, setImporting] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  // Numbers the files sent, so that only the answer for the latest counts.
  const latest = useRef(0);
  const [checkJobId, setCheckJobId] = useState<string>();
  const [importJobId, setImportJobId] = useState<string>();
  const checkJob = useJob(checkJobId);
  const importJob = useJob(importJobId);

  const checking = source !== undefined && source.check === undefined;
  const showChecking = useDelayedFlag(checking);
  const kind = view?.kinds.find((candidate) => candidate.key === kindKey);
  const check = source?.check;
  const importable =
    check !== undefined && check.token !== "" && check.errorCount === 0;

  const emptyChooser = () => {
    if (inputRef.current) inputRef.current.value = "";
  };

  const chooseKind = (key: ImportKindKey) => {
    latest.current += 1;
    setKindKey(key);
    setSource(undefined);
    setResult(undefined);
    setDialogOpen(false);
    emptyChooser();
  };

  const chooseFile = (file: File) => {
    if (!view) return;
    const ticket = ++latest.current;
    // The chooser is emptied at once, so that choosing the same file again
    // (after fixing it) checks it again.
    emptyChooser();
    setResult(undefined);
    setDialogOpen(false);
    if (file.size > view.fileLimit.bytes) {
      setSource(undefined);
      setResult({ success: false, text: view.fileLimit.message });
      return;
    }
    setSource({ name: file.name, check: undefined });
    setCheckJobId(undefined);
    checkImportFile(kindKey, file, (started: JobState) => {
      if (ticket === latest.current) setCheckJobId(started.id);
    }).then(
      (answer) => {
        if (ticket !== latest.current) return;
        setSource({ name: file.name, check: answer });
        if (answer.errorCount > 0) setDialogOpen(true);
      },
      (error: unknown) => {
        if (ticket !== latest.current) return;
        setSource(undefined);
        setResult({ success: false, text: toApiError(error).message });
      },
    );
  };

  const startImport = () => {
    if (!check || !importable || importing) return;
    setImporting(true);
    setResult(undefined);
    runImport(check.token, (started) => setImportJobId(started.id)).then(
      (message) => {
        setImporting(false);
        setResult({ success: true, text: message });
        setSource(undefined);
        emptyChooser();
      },
      (error: unknown) => {
        setImporting(false);
        setResult({
          success: false,
          text: toApiError(error).message || "Import failed",
        });
      },
    );
  };

  return (
    <div className="form-screen import-screen">
      <header className="form-header">
        <BackLink to={paths.settings()} label="Back to Settings" size={22} />
        <h1 className="form-header__title">Import Data</h1>
      </header>

      {!view || !kind ? (
        <ViewError error={live.error} />
      ) : (
        <>
          <div className="import-body">
            <ImportKindPicker
              kinds={view.kinds}
              chosen={kind}
              disabled={importing}
              onChoose={chooseKind}
            />
            <ImportColumnsCard kind={kind} />
            <ImportFileArea
              inputRef={inputRef}
              sourceName={source?.name ?? ""}
              checking={showChecking && checkJob === undefined}
              disabled={importing}
              onFile={chooseFile}
            />
            {checking && checkJob && <JobProgress job={checkJob} />}
            {result && <ImportResultMessage result={result} />}
            {check && (
              <>
                <ImportSummary check={check} />
                {check.errorCount > 0 && (
                  <ImportErrorsCard
                    check={check}
                    onViewAll={() => setDialogOpen(true)}
                  />
                )}
                {check.valid > 0 && <ImportPreview check={check} />}
              </>
            )}
          </div>
          {importable && (
            <div className="import-bar">
              {importing && importJob && <JobProgress job={importJob} />}
              <button
                type="button"
                className="button button--primary import-bar__button"
                disabled={importing}
                onClick={startImport}
              >
                {importing && (
                  <Icon name="loader" size={18} className="import-spinner" />
                )}
                {importing ? "Importing…" : check.importLabel}
              </button>
            </div>
          )}
          {dialogOpen && check && (
            <ImportErrorsDialog
              errors={check.errors}
              errorCount={check.errorCount}
              onClose={() => setDialogOpen(false)}
            />
          )}
        </>
      )}
    </div>
  );
}
