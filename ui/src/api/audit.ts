import { request } from "./client";

// The Audit Log screen's pages. The server labels each event, picks its dot
// and sorts its details into the three groups; the screen draws them.

/** The dot of an event; each tone has its colours in the theme. */
export type AuditTone =
  "created" | "deleted" | "lock" | "restore" | "sync" | "provenance" | "other";

/** A detail as the screen shows it: its key and its value as text. */
export type AuditDetail = [key: string, value: string];

export interface AuditEventView {
  id: number;
  label: string;
  tone: AuditTone;
  actor: string;
  provenanceChanged: boolean;
  backup?: string;
  description?: string;
  /** "5 Mar 2025, 09:07:04", local time. */
  time: string;
  headline: AuditDetail[];
  summary: AuditDetail[];
  technical: AuditDetail[];
}

export interface AuditPage {
  events: AuditEventView[];
  /** Whether another page may follow (this one was full). */
  more: boolean;
}

/** The events after the first `offset`, newest first, at most 50. */
export function getAuditPage(offset: number): Promise<AuditPage> {
  return request<AuditPage>("GET", `/api/audit?offset=${offset}`);
}
