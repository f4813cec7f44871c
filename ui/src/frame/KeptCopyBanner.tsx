import { useState } from "react";
import { useSync } from "../api/sync";
import { Link } from "../components/Link";
import { FrameBanner } from "./FrameBanner";
import { paths } from "./paths";

/**
 * Shown after a pull replaced changes this device had not pushed: a copy of
 * them was kept, and Settings leads to it. Dismissed for that copy only.
 */
export function KeptCopyBanner() {
  const keptCopy = useSync()?.state.keptCopy;
  const [dismissed, setDismissed] = useState<string>();
  if (keptCopy === undefined || keptCopy === dismissed) return null;
  return (
    <FrameBanner
      icon="warning"
      tone="amber"
      label="A copy of this device's changes was kept"
      onDismiss={() => setDismissed(keptCopy)}
    >
      <p>
        This device had changes that were not synced. A copy was kept.{" "}
        <Link className="link" to={paths.settings("data")}>
          Find it in Settings
        </Link>
      </p>
    </FrameBanner>
  );
}
