import { ScreenLayout } from "../../components/ScreenLayout";

export function AuditLogScreen() {
  return <ScreenLayout title="Audit log" />;
}
