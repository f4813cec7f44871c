import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { useGoogleConnected } from "../api/connection";
import { acquireLease, releaseLease, renewLease } from "../api/lease";
import {
  type LeaseGateState,
  type LeaseOperations,
  LeaseGateController,
} from "./leaseGateController";

export interface LeaseGate extends LeaseGateState {
  /** True unless the status is "acquired" or "skipped": the editor's inputs are disabled. */
  isReadOnly: boolean;
  retry: () => void;
  proceedViewOnly: () => void;
  /** Returns the ticket; call it right after a successful save or delete. */
  release: () => void;
  /** Call it with a failed save's or delete's error: a refusal for want of a live ticket acquires again. */
  noteRefusal: (error: unknown) => void;
}

const serverLease: LeaseOperations = {
  acquire: acquireLease,
  renew: renewLease,
  release: releaseLease,
};

/**
 * The edit lease of one open editor. `enabled` is undefined while the edited
 * record loads and false when it may not be edited at all. The gate follows
 * the Google connection live, renews the ticket it holds and returns it when
 * the editor closes. Its `ticket` goes with the editor's saves and deletes.
 */
export function useLeaseGate(
  enabled: boolean | undefined,
  lease: LeaseOperations = serverLease,
): LeaseGate {
  const connected = useGoogleConnected();
  const [controller] = useState(
    () => new LeaseGateController(lease, enabled, connected),
  );
  const state = useSyncExternalStore(
    controller.subscribe,
    controller.getSnapshot,
  );

  useEffect(() => () => controller.stop(), [controller]);
  useEffect(() => {
    controller.update(enabled, connected);
  }, [controller, enabled, connected]);

  return useMemo(
    () => ({
      ...state,
      isReadOnly: state.status !== "acquired" && state.status !== "skipped",
      retry: controller.retry,
      proceedViewOnly: controller.proceedViewOnly,
      release: controller.release,
      noteRefusal: controller.noteRefusal,
    }),
    [state, controller],
  );
}
