import type { ImportCheck } from "../../api/csvImport";

const errorsShown = 20;

/** "Summary": the valid, skipped and error counts of the checked file. */
export function ImportSummary({ check }: { check: ImportCheck }) {
  const figures = [
    { label: "Valid", value: check.valid, tone: "valid" },
    { label: "Skipped", value: check.skipped, tone: "skipped" },
    { label: "Errors", value: check.errorCount, tone: "errors" },
  ];
  return (
    <section className="import-section" aria-labelledby="import-summary-title">
      <h2 id="import-summary-title" className="import-section__title">
        Summary
      </h2>
      <dl className="import-summary">
        {figures.map((figure) => (
          <div key={figure.label} className="import-summary__figure">
            <dd
              className={`import-summary__value import-summary__value--${figure.tone}`}
            >
              {figure.value}
            </dd>
            <dt className="import-summary__label">{figure.label}</dt>
          </div>
        ))}
      </dl>
    </section>
  );
}

/** The first 20 errors, with "View all" opening the whole list. */
export function ImportErrorsCard({
  check,
  onViewAll,
}: {
  check: ImportCheck;
  onViewAll: () => void;
}) {
  const more = check.errorCount - errorsShown;
  return (
    <section
      className="import-section import-errors"
      aria-labelledby="import-errors-title"
    >
      <div className="import-errors__head">
        <h2 id="import-errors-title" className="import-errors__title">
          Errors
        </h2>
        <button type="button" className="import-link" onClick={onViewAll}>
          View all
        </button>
      </div>
      <ul className="import-errors__list">
        {check.errors.slice(0, errorsShown).map((error, index) => (
          <li key={index}>{error}</li>
        ))}
        {more > 0 && <li className="import-errors__more">…and {more} more</li>}
      </ul>
    </section>
  );
}

/** "Preview (first 5 rows)": the file's first rows as read, valid or not. */
export function ImportPreview({ check }: { check: ImportCheck }) {
  return (
    <section className="import-section" aria-labelledby="import-preview-title">
      <h2 id="import-preview-title" className="import-section__title">
        Preview (first 5 rows)
      </h2>
      <div className="import-preview">
        <table className="import-preview__table">
          <thead>
            <tr>
              {check.headers.map((header, index) => (
                <th key={index}>{header}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {check.preview.map((row, rowIndex) => (
              <tr key={rowIndex}>
                {row.map((cell, index) => (
                  <td key={index} title={cell}>
                    {cell}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
