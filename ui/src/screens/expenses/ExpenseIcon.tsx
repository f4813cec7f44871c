import type { ReactNode } from "react";

type ExpenseIconName = "receipt" | "camera";

// Drawn like the shared icons: a 24-unit grid, round strokes in the text colour.
const drawings: Record<ExpenseIconName, ReactNode> = {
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

/** The receipt (with its pound sign) and camera drawings of the expense screens. */
export function ExpenseIcon({
  name,
  size = 20,
  strokeWidth = 1.75,
  className,
}: {
  name: ExpenseIconName;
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
