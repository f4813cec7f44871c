import type { ReactNode } from "react";

/** Where notices float above the tab bar; a banner lies above the ones before it. */
export function BannerArea({ children }: { children?: ReactNode }) {
  return (
    <div className="banner-area" aria-live="polite">
      {children}
    </div>
  );
}
