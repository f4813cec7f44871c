import type { ReactNode } from "react";

// Drawings the import screen needs beyond the shared icons, on the same
// 24-unit grid with round strokes in the text colour.

function Outline({ size, children }: { size: number; children: ReactNode }) {
  return (
    <svg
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
    >
      {children}
    </svg>
  );
}

/** An arrow rising out of a tray: choosing a file to send. */
export function UploadIcon({ size = 24 }: { size?: number }) {
  return (
    <Outline size={size}>
      <path d="M12 15V4M7.5 8.5 12 4l4.5 4.5" />
      <path d="M4 15v3a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-3" />
    </Outline>
  );
}

/** An exclamation mark in a circle: something needs the user's attention. */
export function AlertIcon({ size = 20 }: { size?: number }) {
  return (
    <Outline size={size}>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 7.5v5.25" />
      <circle cx="12" cy="16.25" r="0.9" fill="currentColor" stroke="none" />
    </Outline>
  );
}
