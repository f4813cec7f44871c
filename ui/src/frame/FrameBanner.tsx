import type { ReactNode } from "react";
import { Icon, type IconName } from "../components/Icon";
import "./FrameBanner.css";

/**
 * One of the rounded cards floating above the tab bar: an icon in the
 * banner's tone, its text, its actions, and a close button when it can be
 * dismissed.
 */
export function FrameBanner({
  icon,
  tone,
  label,
  actions,
  onDismiss,
  children,
}: {
  icon: IconName;
  tone: "amber" | "danger" | "news";
  /** Names the banner for assistive technology. */
  label: string;
  actions?: ReactNode;
  onDismiss?: () => void;
  children: ReactNode;
}) {
  return (
    <section className="frame-banner" aria-label={label}>
      <Icon
        name={icon}
        size={20}
        strokeWidth={2}
        className={`frame-banner__icon frame-banner__icon--${tone}`}
      />
      <div className="frame-banner__body">{children}</div>
      {actions !== undefined && (
        <div className="frame-banner__actions">{actions}</div>
      )}
      {onDismiss !== undefined && (
        <button
          type="button"
          className="icon-button frame-banner__close"
          aria-label="Dismiss"
          onClick={onDismiss}
        >
          <Icon name="close" size={16} strokeWidth={2} />
        </button>
      )}
    </section>
  );
}
