import { useState } from "react";
import { useNavigate } from "../frame/navigation";
import { type FormFailure, useFormFailure } from "./useFormFailure";
import type { LeaseGate } from "./useLeaseGate";

export interface RecordEditor extends FormFailure {
  /** True from a save's start until it fails. */
  saving: boolean;
  /** True from a deletion's start until it fails or is called off. */
  deleting: boolean;
  /** Runs `write`; when it succeeds, finishes, otherwise shows why. */
  save: (write: () => Promise<unknown>) => Promise<void>;
  /** Runs `run`, which answers false when the user called the deletion off; when it deletes, finishes, otherwise shows why. */
  remove: (run: () => Promise<boolean>) => Promise<void>;
  /** Gives the lease back and returns to `returnPath`, the record written. */
  finish: () => void;
}

/**
 * The save and delete of a record form behind its edit lease: one request at
 * a time, the failure shown above the form (a record deleted elsewhere goes
 * back to `returnPath`; a refusal for want of a live ticket keeps the typing
 * while the gate acquires again), and after success the ticket returned and
 * the screen left for `returnPath`. The writes carry `gate.ticket` themselves.
 */
export function useRecordEditor(
  returnPath: string,
  gate: LeaseGate,
): RecordEditor {
  const navigate = useNavigate();
  const failure = useFormFailure(returnPath);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState(false);

  const finish = () => {
    gate.release();
    navigate(returnPath);
  };

  const save = async (write: () => Promise<unknown>) => {
    if (saving || deleting) return;
    setSaving(true);
    failure.setError(undefined);
    try {
      await write();
    } catch (error) {
      setSaving(false);
      gate.noteRefusal(error);
      failure.failed(error);
      return;
    }
    finish();
  };

  const remove = async (run: () => Promise<boolean>) => {
    if (saving || deleting) return;
    setDeleting(true);
    failure.setError(undefined);
    let removed: boolean;
    try {
      removed = await run();
    } catch (error) {
      setDeleting(false);
      gate.noteRefusal(error);
      failure.failed(error);
      return;
    }
    if (!removed) {
      setDeleting(false);
      return;
    }
    finish();
  };

  return { ...failure, saving, deleting, save, remove, finish };
}
