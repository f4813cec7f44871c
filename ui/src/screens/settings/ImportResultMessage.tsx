import { Icon } from "../../components/Icon";

export interface ImportResult {
  success: boolean;
  text: string;
}

/** The outcome of the last import, or why a file could not be read. */
export function ImportResultMessage({ result }: { result: ImportResult }) {
  return (
    <p
      className={
        result.success
          ? "import-result import-result--success"
          : "import-result import-result--failure"
      }
      role={result.success ? "status" : "alert"}
    >
      {result.success ? <Icon name="checkCircle" /> : <Icon name="alert" />}
      <span>{result.text}</span>
    </p>
  );
}
