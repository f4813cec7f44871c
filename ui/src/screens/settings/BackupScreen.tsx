import { ScreenLayout } from "../../components/ScreenLayout";
import { BackupRows } from "./BackupRows";

/** The backup rows on a screen of their own, reached at "/settings/backups". */
export function BackupScreen() {
  return (
    <ScreenLayout title="Backups">
      <BackupRows />
    </ScreenLayout>
  );
}
