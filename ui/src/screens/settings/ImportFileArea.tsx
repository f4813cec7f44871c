import { type DragEvent, type RefObject, useState } from "react";
import { Icon } from "../../components/Icon";

/**
 * "CSV file": a wide drop area that opens a file chooser limited to ".csv".
 * While a file takes longer than half a second to check, it says so.
 */
export function ImportFileArea({
  inputRef,
  sourceName,
  checking,
  disabled,
  onFile,
}: {
  inputRef: RefObject<HTMLInputElement | null>;
  /** The chosen file's name, or "" before one is chosen. */
  sourceName: string;
  /** True once checking the file has taken more than half a second. */
  checking: boolean;
  disabled: boolean;
  onFile: (file: File) => void;
}) {
  const [over, setOver] = useState(false);

  const drop = (event: DragEvent) => {
    event.preventDefault();
    setOver(false);
    const file = event.dataTransfer.files[0];
    if (file && !disabled) onFile(file);
  };

  return (
    <section className="import-section" aria-labelledby="import-file-title">
      <h2 id="import-file-title" className="import-section__title">
        CSV file
      </h2>
      <input
        ref={inputRef}
        type="file"
        accept=".csv"
        className="import-file__input"
        aria-label="CSV file"
        disabled={disabled}
        onChange={(event) => {
          const file = event.target.files?.[0];
          if (file) onFile(file);
        }}
      />
      <button
        type="button"
        className={over ? "import-file import-file--over" : "import-file"}
        disabled={disabled}
        onClick={() => inputRef.current?.click()}
        onDragOver={(event) => {
          event.preventDefault();
          setOver(true);
        }}
        onDragLeave={() => setOver(false)}
        onDrop={drop}
      >
        {checking ? (
          <Icon name="loader" size={24} className="import-spinner" />
        ) : (
          <Icon name="uploadInset" size={24} />
        )}
        <span className="import-file__name">
          {sourceName === "" ? "Choose a CSV file…" : sourceName}
        </span>
        {checking && (
          <span className="import-file__progress" role="status">
            Checking the file…
          </span>
        )}
      </button>
    </section>
  );
}
