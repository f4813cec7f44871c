import { useEffect, useRef, useState } from "react";
import { useLiveView } from "../../api/liveView";
import { CsvExportRows } from "../../components/CsvExportRows";
import { getSettings, loadDemoData, resetDatabase } from "../../api/settings";
import { ScreenLayout } from "../../components/ScreenLayout";
import { ViewError } from "../../components/ViewError";
import { useNavigate, useRoute } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import { BackupRows } from "./BackupRows";
import { DemoDataDialog } from "./DemoDataDialog";
import { KeptCopyRows } from "./KeptCopyRows";
import { ResetDialog } from "./ResetDialog";
import { Icon } from "../../components/Icon";
import { SettingsPreferences } from "./SettingsPreferences";
import {
  SettingsButtonRow,
  SettingsLinkRow,
  SettingsSection,
} from "./SettingsRows";
import "./Settings.css";

type Dialog = "none" | "demo" | "reset";

const dataAnchor = "settings-data";

/**
 * The program-wide choices and the way into every administrative screen. The
 * two Danger Zone actions replace or erase the store behind a typed word, then
 * go to the dashboard. `section=data` scrolls to the Data section.
 */
export function SettingsScreen() {
  const navigate = useNavigate();
  const toData = useRoute().query.get("section") === "data";
  const live = useLiveView(getSettings, ["settings"]);
  const [dialog, setDialog] = useState<Dialog>("none");

  // Once the preferences above it are drawn, so the section stays in place.
  const loaded = live.data !== undefined || live.error !== undefined;
  const scrolled = useRef(false);
  useEffect(() => {
    if (!toData || !loaded || scrolled.current) return;
    scrolled.current = true;
    document.getElementById(dataAnchor)?.scrollIntoView({ block: "start" });
  }, [toData, loaded]);

  const finish = () => {
    setDialog("none");
    navigate(paths.dashboard());
  };

  return (
    <ScreenLayout title="Settings">
      <div className="settings">
        <SettingsSection title="Company">
          <SettingsLinkRow
            to={paths.companyProfile()}
            icon={<Icon name="building" className="settings-row__icon" />}
          >
            Company Profile
          </SettingsLinkRow>
        </SettingsSection>

        {live.data ? (
          <SettingsPreferences view={live.data} />
        ) : (
          <ViewError error={live.error} />
        )}

        <SettingsSection title="Integrations">
          <SettingsLinkRow
            to={paths.connections()}
            icon={<Icon name="link" className="settings-row__icon" />}
          >
            Connections
          </SettingsLinkRow>
        </SettingsSection>

        <SettingsSection title="App">
          <SettingsLinkRow
            to={paths.about()}
            icon={<Icon name="info" className="settings-row__icon" />}
          >
            About Brindle
          </SettingsLinkRow>
          <SettingsLinkRow
            to={paths.auditLog()}
            icon={<Icon name="list" className="settings-row__icon" />}
          >
            Audit Log
          </SettingsLinkRow>
        </SettingsSection>

        <SettingsSection
          title="Data"
          anchor={dataAnchor}
          note={
            <p className="settings-note">
              Import and export clients, time entries, and mileage as CSV files.
            </p>
          }
        >
          <SettingsLinkRow
            to={paths.importData()}
            icon={<Icon name="upload" className="settings-row__icon" />}
          >
            Import Data
          </SettingsLinkRow>
          <CsvExportRows />
          <BackupRows />
          <KeptCopyRows />
        </SettingsSection>

        <SettingsSection
          title="Danger Zone"
          tone="danger"
          note={
            <p className="settings-note">
              Demo data replaces all current data with sample clients, entries,
              and invoices. Reset permanently deletes everything. Google Drive
              backups are not affected by either action.
            </p>
          }
        >
          <SettingsButtonRow
            tone="amber"
            icon={<Icon name="flask" className="settings-row__icon" />}
            onClick={() => setDialog("demo")}
          >
            Load Demo Data
          </SettingsButtonRow>
          <SettingsButtonRow
            tone="danger"
            icon={<Icon name="warning" className="settings-row__icon" />}
            onClick={() => setDialog("reset")}
          >
            Reset Database
          </SettingsButtonRow>
        </SettingsSection>
      </div>

      {dialog === "demo" && (
        <DemoDataDialog
          onCancel={() => setDialog("none")}
          onLoad={async (confirmation) => {
            await loadDemoData(confirmation);
            finish();
          }}
        />
      )}
      {dialog === "reset" && (
        <ResetDialog
          onCancel={() => setDialog("none")}
          onReset={async (confirmation) => {
            await resetDatabase(confirmation);
            finish();
          }}
        />
      )}
    </ScreenLayout>
  );
}
