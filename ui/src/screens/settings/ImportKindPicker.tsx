import type { ImportKind, ImportKindKey } from "../../api/csvImport";

/** "Data type": the four kinds as a segmented control, and the kind's note. */
export function ImportKindPicker({
  kinds,
  chosen,
  disabled,
  onChoose,
}: {
  kinds: readonly ImportKind[];
  chosen: ImportKind;
  disabled: boolean;
  onChoose: (key: ImportKindKey) => void;
}) {
  return (
    <section className="import-section" aria-labelledby="import-kind-title">
      <h2 id="import-kind-title" className="import-section__title">
        Data type
      </h2>
      <div
        className="import-kinds"
        role="radiogroup"
        aria-labelledby="import-kind-title"
      >
        {kinds.map((kind) => (
          <button
            key={kind.key}
            type="button"
            role="radio"
            aria-checked={kind.key === chosen.key}
            className="import-kinds__option"
            disabled={disabled}
            onClick={() => onChoose(kind.key)}
          >
            {kind.displayName}
          </button>
        ))}
      </div>
      {chosen.note !== null && (
        <p className="import-kinds__note">{chosen.note}</p>
      )}
    </section>
  );
}
