import { storeReplacedText } from "./replacedNotice";
import "./Form.css";

/** Above a form's fields while its typing outlived a replacement of the store. */
export function StoreReplacedNotice({ shown }: { shown: boolean }) {
  if (!shown) return null;
  return (
    <p className="form-notice" role="status">
      {storeReplacedText}
    </p>
  );
}
