import type { ImportKind } from "../../api/csvImport";

/** "Columns": what a file of the chosen kind holds, column by column. */
export function ImportColumnsCard({ kind }: { kind: ImportKind }) {
  return (
    <section className="import-section" aria-labelledby="import-columns-title">
      <div className="import-card">
        <h2 id="import-columns-title" className="import-card__title">
          Columns
        </h2>
        <ul className="import-columns">
          {kind.columns.map((column) => (
            <li key={column.name} className="import-columns__column">
              <div className="import-columns__text">
                <span className="import-columns__name">{column.name}</span>{" "}
                <span
                  className={
                    column.required
                      ? "import-columns__tag import-columns__tag--required"
                      : "import-columns__tag"
                  }
                >
                  {column.required ? "required" : "optional"}
                </span>
                <p className="import-columns__description">
                  {column.description}
                </p>
              </div>
              <span className="import-columns__badge">{column.badge}</span>
            </li>
          ))}
        </ul>
        {kind.footnote !== null && (
          <p className="import-columns__footnote">{kind.footnote}</p>
        )}
      </div>
    </section>
  );
}
