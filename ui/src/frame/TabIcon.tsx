import type { ReactNode } from "react";

export type TabIconName =
  "gauge" | "pen" | "people" | "page" | "chart" | "receipt" | "gear";

// Drawn on a 24-unit grid with round 1.75-unit strokes in the text colour.
const drawings: Record<TabIconName, ReactNode> = {
  gauge: (
    <>
      <path d="M5.64 19.36A9 9 0 1 1 18.36 19.36" />
      <path d="M12 6.5V8M5.5 13H7M17 13h1.5" />
      <path d="M12 13l3.5-4" />
      <circle cx="12" cy="13" r="1.4" fill="currentColor" />
    </>
  ),
  pen: (
    <>
      <path d="M15.2 4.3a2.1 2.1 0 0 1 3 3L8 17.5l-4 1 1-4z" />
      <path d="M13.5 6l3 3" />
      <path d="M10.5 20.5c1.8-1.2 3.3-1.2 4.6-.3 1.4.9 3 .9 4.9-.4" />
    </>
  ),
  people: (
    <>
      <circle cx="9" cy="8" r="3.5" />
      <path d="M2.5 20a6.5 6.5 0 0 1 13 0" />
      <path d="M15.5 4.7a3.5 3.5 0 0 1 0 6.6" />
      <path d="M17.8 14.2A6.5 6.5 0 0 1 21.5 20" />
    </>
  ),
  page: (
    <>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
      <path d="M14 3v5h5" />
      <path d="M9 13h6M9 17h6M9 9h2" />
    </>
  ),
  chart: (
    <>
      <path d="M3.5 3.5v17h17" />
      <rect x="7" y="12" width="3" height="5.5" rx=".6" />
      <rect x="12" y="6.5" width="3" height="11" rx=".6" />
      <rect x="17" y="9.5" width="3" height="8" rx=".6" />
    </>
  ),
  receipt: (
    <>
      <path d="M5 3h14v18l-2.33-1.5L14.33 21 12 19.5 9.67 21l-2.34-1.5L5 21z" />
      <path d="M14.2 8.1a2.2 2.2 0 0 0-3.8 1.5v4.3c0 .8-.4 1.4-1.1 1.8h5.6M9 12.1h4" />
    </>
  ),
  gear: (
    <>
      <path d="M10.46 4.76 10.83 2.47h2.34l.37 2.29A7.4 7.4 0 0 1 16.03 5.79l1.88-1.35 1.65 1.65-1.35 1.88A7.4 7.4 0 0 1 19.24 10.46l2.29.37v2.34l-2.29.37A7.4 7.4 0 0 1 18.21 16.03l1.35 1.88-1.65 1.65-1.88-1.35A7.4 7.4 0 0 1 13.54 19.24l-.37 2.29h-2.34l-.37-2.29A7.4 7.4 0 0 1 7.97 18.21l-1.88 1.35-1.65-1.65 1.35-1.88A7.4 7.4 0 0 1 4.76 13.54l-2.29-.37v-2.34l2.29-.37A7.4 7.4 0 0 1 5.79 7.97L4.44 6.09l1.65-1.65 1.88 1.35A7.4 7.4 0 0 1 10.46 4.76z" />
      <circle cx="12" cy="12" r="3" />
    </>
  ),
};

export function TabIcon({ name }: { name: TabIconName }) {
  return (
    <svg
      className="tab-icon"
      width="22"
      height="22"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.75"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {drawings[name]}
    </svg>
  );
}
