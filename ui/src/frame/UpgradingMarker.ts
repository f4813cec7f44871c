import { takeUpgradeMarker } from "../api/backups";

/**
 * Once the first screen is drawn, takes the marker a schema upgrade left at
 * this launch. Nothing follows it yet (the Drive backup after an upgrade needs
 * a Google account); taking it keeps a later launch from acting on it.
 */
export function takeUpgradeMarkerAfterFirstScreen(): void {
  requestAnimationFrame(() => {
    void takeUpgradeMarker().catch(() => undefined);
  });
}
