import { useState } from "react";
import {
  disconnectGoogle,
  getGoogleStatus,
  googleTables,
} from "../../api/google";
import { useLiveView } from "../../api/liveView";
import { getSync, useSync } from "../../api/sync";
import { BackLink } from "../../components/BackLink";
import { Icon } from "../../components/Icon";
import { paths } from "../../frame/paths";
import { connectGoogle } from "./ConnectionSignIn";
import { DriveBackupsSection } from "./DriveBackupsSection";
import "./ConnectionsScreen.css";

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : "";
}

/** Settings → Connections: the Google account, connected or not. */
export function ConnectionsScreen() {
  const { data: status } = useLiveView(getGoogleStatus, googleTables);
  const [connecting, setConnecting] = useState(false);
  const [connectError, setConnectError] = useState<string>();
  const connected = status?.connected === true;
  // The line is the server's; it is asked again whenever the sync state moves on.
  const syncState = useSync()?.state;
  const { data: sync } = useLiveView(getSync, googleTables, {
    query: JSON.stringify(syncState ?? null),
  });
  const syncLine = connected ? sync?.line : undefined;
  const syncError =
    connected && syncState?.status === "error"
      ? syncState.error || "Sync failed"
      : undefined;

  const connect = () => {
    setConnectError(undefined);
    setConnecting(true);
    connectGoogle().then(
      () => setConnecting(false),
      (error: unknown) => {
        setConnectError(messageOf(error) || "Something went wrong.");
        setConnecting(false);
      },
    );
  };

  const disconnect = () => {
    setConnectError(undefined);
    // A failed disconnect shows nothing; the card follows the record.
    disconnectGoogle().catch(() => undefined);
  };

  const account = [status?.displayName, status?.email]
    .filter((part) => part !== undefined && part !== "")
    .join(" · ");

  return (
    <div className="connections-screen">
      <header className="connections-header">
        <BackLink to={paths.settings()} label="Back to Settings" />
        <h1 className="connections-header__title">Connections</h1>
      </header>

      <section className="connections-section" aria-labelledby="google-heading">
        <h2 id="google-heading" className="connections-section__heading">
          Google
        </h2>
        <div className="connections-card">
          <div className="connections-row connections-account">
            <Icon
              name="link"
              size={20}
              strokeWidth={2}
              className="connections-account__icon"
            />
            <div className="connections-account__text">
              <p className="connections-account__title">Google Account</p>
              {connected ? (
                <p className="connections-account__who" title={account}>
                  {account}
                </p>
              ) : (
                <p className="connections-account__hint">
                  Drive, Calendar &amp; Gmail
                </p>
              )}
            </div>
            {connected && (
              <Icon
                name="checkCircle"
                size={18}
                className="connections-account__connected"
              />
            )}
          </div>
          {(syncLine !== undefined || syncError !== undefined) && (
            <div className="connections-row connections-sync">
              {syncLine !== undefined && (
                <p className="connections-sync__line">{syncLine}</p>
              )}
              {syncError !== undefined && (
                <p className="connections-sync__error">{syncError}</p>
              )}
            </div>
          )}
          {connectError !== undefined && (
            <div className="connections-row connections-error" role="alert">
              <Icon name="alert" size={16} strokeWidth={2} />
              <span>{connectError}</span>
            </div>
          )}
          <div className="connections-row connections-actions">
            {connected ? (
              <button
                type="button"
                className="connections-action connections-action--disconnect"
                onClick={disconnect}
              >
                Disconnect
              </button>
            ) : (
              <button
                type="button"
                className="connections-action connections-action--connect"
                onClick={connect}
                disabled={connecting}
              >
                {connecting && (
                  <Icon
                    name="loader"
                    size={14}
                    className="connections-action__spinner"
                  />
                )}
                {connecting ? "Connecting…" : "Connect Google Account"}
              </button>
            )}
          </div>
        </div>
      </section>

      {connected && <DriveBackupsSection />}
    </div>
  );
}
