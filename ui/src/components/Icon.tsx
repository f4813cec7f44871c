import type { ReactNode } from "react";

export type IconName =
  | "clock"
  | "receipt"
  | "camera"
  | "car"
  | "checkCircle"
  | "sliders"
  | "chevronUp"
  | "chevronDown"
  | "chevronRight"
  | "arrowLeft"
  | "close"
  | "plus"
  | "trash"
  | "users"
  | "wifiOff"
  | "loader";

// Outline drawings on a 24-unit grid with round strokes in the text colour,
// like the tab icons, so they sit together on one screen.
const drawings: Record<IconName, ReactNode> = {
  clock: (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 7v5l3.25 2" />
    </>
  ),
  car: (
    <>
      <path d="M5 11.5 6.6 7a2 2 0 0 1 1.9-1.4h7a2 2 0 0 1 1.9 1.4l1.6 4.5" />
      <path d="M3.5 17v-3.5a2 2 0 0 1 2-2h13a2 2 0 0 1 2 2V17a1 1 0 0 1-1 1h-15a1 1 0 0 1-1-1z" />
      <path d="M5.5 18v1.5M18.5 18v1.5" />
      <circle cx="7.5" cy="14.75" r="1" fill="currentColor" stroke="none" />
      <circle cx="16.5" cy="14.75" r="1" fill="currentColor" stroke="none" />
    </>
  ),
  checkCircle: (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="m8.25 12.25 2.5 2.5 5-5.25" />
    </>
  ),
  sliders: (
    <>
      <path d="M4 6h9M17 6h3M4 12h3M11 12h9M4 18h11M19 18h1" />
      <circle cx="15" cy="6" r="2" />
      <circle cx="9" cy="12" r="2" />
      <circle cx="17" cy="18" r="2" />
    </>
  ),
  chevronUp: <path d="m6 15 6-6 6 6" />,
  chevronDown: <path d="m6 9 6 6 6-6" />,
  chevronRight: <path d="m9 6 6 6-6 6" />,
  arrowLeft: <path d="M19 12H5M11 18l-6-6 6-6" />,
  close: <path d="M6 6l12 12M18 6 6 18" />,
  plus: <path d="M12 5v14M5 12h14" />,
  trash: (
    <>
      <path d="M4 6.5h16M9.5 6.5V4.75a1.25 1.25 0 0 1 1.25-1.25h2.5a1.25 1.25 0 0 1 1.25 1.25V6.5" />
      <path d="m6 6.5.85 12.2a2 2 0 0 0 2 1.8h6.3a2 2 0 0 0 2-1.8L18 6.5" />
      <path d="M10 10.5v6M14 10.5v6" />
    </>
  ),
  users: (
    <>
      <circle cx="9" cy="8" r="3.5" />
      <path d="M2.5 20a6.5 6.5 0 0 1 13 0" />
      <path d="M15.5 4.7a3.5 3.5 0 0 1 0 6.6" />
      <path d="M17.8 14.2A6.5 6.5 0 0 1 21.5 20" />
    </>
  ),
  // A wireless signal struck through: no way to reach the other devices.
  wifiOff: (
    <>
      <path d="M2.45 8.95a13.5 13.5 0 0 1 19.1 0M5.64 12.14a9 9 0 0 1 12.72 0M8.82 15.32a4.5 4.5 0 0 1 6.36 0" />
      <circle cx="12" cy="18.6" r="1.15" fill="currentColor" stroke="none" />
      <path d="M3.5 3.5l17 17" />
    </>
  ),
  loader: <path d="M21 12a9 9 0 1 1-6.22-8.56" />,
  receipt: (
    <>
      <path d="M5 3h14v18l-2.33-1.5L14.33 21 12 19.5 9.67 21l-2.34-1.5L5 21z" />
      <path d="M14.2 8.1a2.2 2.2 0 0 0-3.8 1.5v4.3c0 .8-.4 1.4-1.1 1.8h5.6M9 12.1h4" />
    </>
  ),
  camera: (
    <>
      <path d="M4 8a2 2 0 0 1 2-2h1.6l1.4-2h6l1.4 2H18a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2z" />
      <circle cx="12" cy="12.5" r="3.5" />
    </>
  ),
};

/** A decorative outline icon; the text beside it carries the meaning. */
export function Icon({
  name,
  size = 20,
  strokeWidth = 1.75,
  className,
}: {
  name: IconName;
  size?: number;
  strokeWidth?: number;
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
      strokeWidth={strokeWidth}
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
