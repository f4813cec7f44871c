import type { ReactNode } from "react";

export type InvoiceScreenIconName = "envelope" | "warning";

// Outline drawings on the 24-unit grid of the shared icons, so they sit with
// them on one screen.
const drawings: Record<InvoiceScreenIconName, ReactNode> = {
  envelope: (
    <>
      <rect x="3" y="5" width="18" height="14" rx="2" />
      <path d="m3.5 6.5 8.5 6.5 8.5-6.5" />
    </>
  ),
  warning: (
    <>
      <path d="M10.3 4.2 2.6 17.5a2 2 0 0 0 1.7 3h15.4a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0z" />
      <path d="M12 9.5v4" />
      <circle cx="12" cy="17" r="0.9" fill="currentColor" stroke="none" />
    </>
  ),
};

/** A decorative outline icon of the invoice screens; the text beside it carries the meaning. */
export function InvoiceScreenIcon({
  name,
  size = 20,
  className,
}: {
  name: InvoiceScreenIconName;
  size?: number;
  className?: string;
}) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.75}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-icon={name}
    >
      {drawings[name]}
    </svg>
  );
}
