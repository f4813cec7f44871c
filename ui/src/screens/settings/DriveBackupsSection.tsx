import { useEffect, useRef, useState } from "react";
import {
  createDriveBackup,
  deleteDriveBackup,
  type DriveBackup,
  descriptionByteLimit,
  fitUtf8,
  listDriveBackups,
  restoreDriveBackup,
  setDriveBackupLock,
  utf8Length,
} from "../../api/driveBackups";
import { useJobs } from "../../api/jobs";
import { Icon } from "../../components/Icon";
import "./DriveBackupsSection.css";

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : "";
}

const backedUpShownMs = 3000;

/** The percentage of a running job with a known size, as the button shows it. */
function percentOf(done: number, total: number): string {
  return total > 0
    ? ` ${Math.floor((Math.min(done, total) / total) * 100)}%`
    : "";
}

/**
 * Connections → Drive Backups, shown while connected: "Back up now", the
 * numbered backups newest first with their lock, delete and restore, and the
 * footnote. Backups and restores are jobs on the server, so leaving the screen
 * does not stop them; coming back shows the one still running.
 */
export function DriveBackupsSection() {
  const [backups, setBackups] = useState<DriveBackup[]>();
  const [backedUp, setBackedUp] = useState(false);
  const [backupError, setBackupError] = useState<string>();
  const [restoreAsked, setRestoreAsked] = useState<string>();
  const [restoreError, setRestoreError] = useState<string>();
  // `full`: the last typing reached the limit (and was cut to it).
  const [lockEditor, setLockEditor] = useState<{
    id: string;
    text: string;
    full: boolean;
  }>();
  const [locking, setLocking] = useState<string>();
  const [deleteAsked, setDeleteAsked] = useState<string>();
  const [deleting, setDeleting] = useState(false);
  const [starting, setStarting] = useState<"backup" | "restore">();
  const backupJob = useJobs("backup").find((job) => job.status === "running");
  const restoreJob = useJobs("restore").find((job) => job.status === "running");
  const backingUp = starting === "backup" || backupJob !== undefined;
  const restoring = starting === "restore" || restoreJob !== undefined;
  const backedUpTimer = useRef<number>(undefined);

  const load = () => listDriveBackups().then(setBackups, () => setBackups([]));

  useEffect(() => {
    void load();
    return () => window.clearTimeout(backedUpTimer.current);
  }, []);

  const backUp = () => {
    setBackupError(undefined);
    setBackedUp(false);
    setStarting("backup");
    createDriveBackup()
      .then(load)
      .then(
        () => {
          setBackedUp(true);
          window.clearTimeout(backedUpTimer.current);
          backedUpTimer.current = window.setTimeout(
            () => setBackedUp(false),
            backedUpShownMs,
          );
        },
        (error: unknown) =>
          setBackupError(messageOf(error) || "Backup failed."),
      )
      .finally(() => setStarting(undefined));
  };

  const replace = (id: string, change: Partial<DriveBackup>) =>
    setBackups((list) =>
      list?.map((backup) =>
        backup.id === id ? { ...backup, ...change } : backup,
      ),
    );

  const lock = (backup: DriveBackup, text: string) => {
    setLockEditor(undefined);
    setLocking(backup.id);
    const description = text.trim() === "" ? undefined : text.trim();
    setDriveBackupLock(backup, true, description)
      .then(
        () =>
          replace(backup.id, {
            locked: true,
            ...(description === undefined ? {} : { description }),
          }),
        () => undefined,
      )
      .finally(() => setLocking(undefined));
  };

  const unlock = (backup: DriveBackup) => {
    setLocking(backup.id);
    setDriveBackupLock(backup, false)
      .then(
        () => replace(backup.id, { locked: false }),
        () => undefined,
      )
      .finally(() => setLocking(undefined));
  };

  const remove = (backup: DriveBackup) => {
    setDeleting(true);
    deleteDriveBackup(backup)
      .then(
        () => {
          setDeleteAsked(undefined);
          setBackups((list) => list?.filter((each) => each.id !== backup.id));
        },
        (error: unknown) =>
          setBackupError(messageOf(error) || "Delete failed."),
      )
      .finally(() => setDeleting(false));
  };

  const restore = (backup: DriveBackup) => {
    setRestoreError(undefined);
    setRestoreAsked(undefined);
    setStarting("restore");
    // Success ends in "replaced": every screen, this one included, reads again.
    restoreDriveBackup(backup)
      .then(load, (error: unknown) =>
        setRestoreError(messageOf(error) || "Restore failed."),
      )
      .finally(() => setStarting(undefined));
  };

  const backupLabel = backingUp
    ? `Backing up…${backupJob ? percentOf(backupJob.done, backupJob.total) : ""}`
    : backedUp
      ? "Backed up!"
      : "Back up now";

  return (
    <section
      className="connections-section"
      aria-labelledby="drive-backups-heading"
    >
      <h2 id="drive-backups-heading" className="connections-section__heading">
        Drive Backups
      </h2>
      <div className="connections-card drive-backups__actions">
        {backupError !== undefined && (
          <p className="drive-backups__error" role="alert">
            {backupError}
          </p>
        )}
        <button
          type="button"
          className="drive-backups__back-up"
          onClick={backUp}
          disabled={backingUp}
        >
          <Icon
            name={backingUp ? "loader" : "cloudUpload"}
            size={15}
            className={backingUp ? "connections-action__spinner" : undefined}
          />
          {backupLabel}
        </button>
      </div>

      <div className="connections-card drive-backups__list">
        {backups === undefined ? (
          <p className="drive-backups__note">Checking Drive…</p>
        ) : backups.length === 0 ? (
          <p className="drive-backups__note">No backups yet.</p>
        ) : (
          backups.map((backup) => (
            <BackupRow
              key={backup.id}
              backup={backup}
              restoreAsked={restoreAsked === backup.id}
              deleteAsked={deleteAsked === backup.id}
              restoring={restoring}
              restoreProgress={
                restoreJob ? percentOf(restoreJob.done, restoreJob.total) : ""
              }
              deleting={deleting}
              locking={locking === backup.id}
              editor={
                lockEditor?.id === backup.id ? lockEditor.text : undefined
              }
              editorFull={lockEditor?.id === backup.id && lockEditor.full}
              onAskRestore={() => setRestoreAsked(backup.id)}
              onRestore={() => restore(backup)}
              onCancelRestore={() => setRestoreAsked(undefined)}
              onAskDelete={() => setDeleteAsked(backup.id)}
              onDelete={() => remove(backup)}
              onCancelDelete={() => setDeleteAsked(undefined)}
              onLockIcon={() =>
                backup.locked
                  ? unlock(backup)
                  : setLockEditor({
                      id: backup.id,
                      text: backup.description ?? "",
                      full: false,
                    })
              }
              onEditorText={(text, full) =>
                setLockEditor({ id: backup.id, text, full })
              }
              onLock={(text) => lock(backup, text)}
              onCancelLock={() => setLockEditor(undefined)}
            />
          ))
        )}
      </div>
      {restoreError !== undefined && (
        <p
          className="drive-backups__error drive-backups__restore-error"
          role="alert"
        >
          {restoreError}
        </p>
      )}
      <p className="drive-backups__footnote">
        Backups are stored privately in your Google Drive. Lock a backup to
        prevent accidental deletion. A safety snapshot is created automatically
        before every restore.
      </p>
    </section>
  );
}

interface RowProps {
  backup: DriveBackup;
  restoreAsked: boolean;
  deleteAsked: boolean;
  restoring: boolean;
  restoreProgress: string;
  deleting: boolean;
  locking: boolean;
  /** The lock editor's text while it is open on this row. */
  editor: string | undefined;
  /** The editor's typing reached the limit. */
  editorFull: boolean;
  onAskRestore: () => void;
  onRestore: () => void;
  onCancelRestore: () => void;
  onAskDelete: () => void;
  onDelete: () => void;
  onCancelDelete: () => void;
  onLockIcon: () => void;
  onEditorText: (text: string, full: boolean) => void;
  onLock: (text: string) => void;
  onCancelLock: () => void;
}

function BackupRow(props: RowProps) {
  const { backup } = props;
  if (props.restoreAsked) {
    return (
      <div className="drive-backups__row drive-backups__question">
        <p className="drive-backups__ask drive-backups__ask--restore">
          This will replace all local data with this backup. A safety snapshot
          will be created first.
        </p>
        <div className="drive-backups__answers">
          <button
            type="button"
            className="drive-backups__yes"
            onClick={props.onRestore}
            disabled={props.restoring}
          >
            Yes, restore
          </button>
          <button
            type="button"
            className="drive-backups__cancel"
            onClick={props.onCancelRestore}
          >
            Cancel
          </button>
        </div>
      </div>
    );
  }
  if (props.deleteAsked) {
    return (
      <div className="drive-backups__row drive-backups__question">
        <p className="drive-backups__ask drive-backups__ask--delete">
          Permanently delete this backup from Drive?
        </p>
        <div className="drive-backups__answers">
          <button
            type="button"
            className="drive-backups__yes"
            onClick={props.onDelete}
            disabled={props.deleting}
          >
            {props.deleting ? "Deleting…" : "Yes, delete"}
          </button>
          <button
            type="button"
            className="drive-backups__cancel"
            onClick={props.onCancelDelete}
          >
            Cancel
          </button>
        </div>
      </div>
    );
  }
  const title =
    backup.backupNumber === undefined
      ? "Backup"
      : `Backup #${backup.backupNumber}`;
  return (
    <div className="drive-backups__row">
      <div className="drive-backups__normal">
        <div className="drive-backups__text">
          <p className="drive-backups__title">
            {title} <span className="drive-backups__time">({backup.time})</span>
          </p>
          {backup.description !== undefined && (
            <p
              className={
                backup.autoSnapshot
                  ? "drive-backups__description drive-backups__description--snapshot"
                  : "drive-backups__description"
              }
            >
              {backup.description}
            </p>
          )}
          {backup.dbVersion !== undefined && (
            <p className="drive-backups__schema">schema v{backup.dbVersion}</p>
          )}
        </div>
        <div className="drive-backups__buttons">
          <button
            type="button"
            className={
              backup.locked
                ? "drive-backups__icon drive-backups__icon--locked"
                : "drive-backups__icon"
            }
            title={backup.locked ? "Unlock" : "Lock — prevent deletion"}
            aria-label={backup.locked ? "Unlock" : "Lock — prevent deletion"}
            onClick={props.onLockIcon}
            disabled={props.locking}
          >
            <Icon name={backup.locked ? "lock" : "unlock"} size={16} />
          </button>
          {!backup.locked && (
            <button
              type="button"
              className="drive-backups__icon drive-backups__icon--delete"
              title="Delete backup"
              aria-label="Delete backup"
              onClick={props.onAskDelete}
              disabled={props.deleting}
            >
              <Icon name="trash" size={16} />
            </button>
          )}
          <button
            type="button"
            className="drive-backups__restore"
            onClick={props.onAskRestore}
            disabled={props.restoring}
          >
            <Icon name="cloudDownload" size={15} />
            {props.restoring && props.restoreProgress !== ""
              ? `Restore${props.restoreProgress}`
              : "Restore"}
          </button>
        </div>
      </div>
      {props.editor !== undefined && (
        <div className="drive-backups__editor">
          <div className="drive-backups__editor-line">
            <input
              type="text"
              className="drive-backups__field"
              placeholder="Description (optional)"
              aria-label="Description (optional)"
              autoFocus
              value={props.editor}
              onChange={(event) => {
                const typed = event.target.value;
                const fitted = fitUtf8(typed, descriptionByteLimit);
                props.onEditorText(
                  fitted,
                  fitted !== typed ||
                    utf8Length(fitted) === descriptionByteLimit,
                );
              }}
              onKeyDown={(event) => {
                if (event.key === "Enter") props.onLock(props.editor ?? "");
                if (event.key === "Escape") props.onCancelLock();
              }}
            />
            <button
              type="button"
              className="drive-backups__lock"
              onClick={() => props.onLock(props.editor ?? "")}
            >
              Lock
            </button>
            <button
              type="button"
              className="drive-backups__cancel"
              onClick={props.onCancelLock}
            >
              Cancel
            </button>
          </div>
          {props.editorFull && (
            <p className="drive-backups__limit">
              Descriptions are limited to {descriptionByteLimit} bytes, as Drive
              keeps them (letters with accents and emoji take more than one).
            </p>
          )}
        </div>
      )}
    </div>
  );
}
