import { type MouseEvent, useState } from "react";
import { useUpdateNotice } from "../api/update";
import { FrameBanner } from "./FrameBanner";
import { invokeHost, isDesktopHost } from "./host";

/**
 * "Version X available", with "Update" when the notice names a page. In the
 * window the page opens in the system's browser and the window stays; in a
 * browser it is an ordinary link. A dismissal lasts as long as the frame, so
 * the banner is back after a full-window screen.
 */
export function UpdateBanner() {
  const notice = useUpdateNotice();
  const [dismissed, setDismissed] = useState(false);
  if (notice === undefined || dismissed) return null;

  const openInHost = (event: MouseEvent<HTMLAnchorElement>) => {
    if (!isDesktopHost()) return;
    event.preventDefault();
    void invokeHost("open_url", { url: notice.url }).catch(() => undefined);
  };

  return (
    <FrameBanner
      icon="update"
      tone="news"
      label="Update available"
      actions={
        notice.url === undefined ? undefined : (
          <a
            className="frame-banner__link"
            href={notice.url}
            target="_blank"
            rel="noopener noreferrer"
            onClick={openInHost}
          >
            Update
          </a>
        )
      }
      onDismiss={() => setDismissed(true)}
    >
      <p>Version {notice.version} available</p>
    </FrameBanner>
  );
}
