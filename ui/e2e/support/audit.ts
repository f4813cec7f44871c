// Writes audit events straight into a running server's audit store, as the
// operations that write them (Drive backups, sync) are not all built.
import { execFile } from "node:child_process";
import path from "node:path";
import { promisify } from "node:util";
import type { Brindle } from "./brindle";

export interface AuditEventSeed {
  action: string;
  actor: string;
  /** Milliseconds since 1970. */
  timestamp: number;
  detail?: Record<string, string | number | boolean>;
}

function sqlText(text: string): string {
  return `'${text.replaceAll("'", "''")}'`;
}

/**
 * Appends events in order (the last is the newest). The server creates the
 * store on its first read, so the page (or a request) must have read it.
 */
export async function seedAuditEvents(
  brindle: Brindle,
  events: AuditEventSeed[],
): Promise<void> {
  const rows = events.map(
    (event) =>
      `(${event.timestamp}, ${sqlText(event.action)}, ${sqlText(event.actor)}, ${sqlText(JSON.stringify(event.detail ?? {}))})`,
  );
  const sql = `INSERT INTO events (timestamp, action, actor, detail) VALUES ${rows.join(", ")};`;
  await promisify(execFile)("sqlite3", [
    "-cmd",
    ".timeout 10000",
    path.join(brindle.dataDir, "brindle-audit.db"),
    sql,
  ]);
}
