import { type ReactNode, useEffect, useRef } from "react";
import type { FrameView } from "../api/frame";
import { BannerArea } from "./BannerArea";
import { Header } from "./Header";
import { KeptCopyBanner } from "./KeptCopyBanner";
import { RunningJobs } from "./RunningJobs";
import { useNavigation } from "./navigation";
import { SyncBanner } from "./SyncBanner";
import { SyncStrip } from "./SyncStrip";
import { TabBar } from "./TabBar";
import { UpdateBanner } from "./UpdateBanner";
import "./Frame.css";

/**
 * Header, sync strip, running work, the routed screen (the only part that
 * scrolls), tab bar and banners. The banners' dismissals live as long as the
 * frame: a full-window screen and back shows them again.
 */
export function Frame({
  frame,
  children,
}: {
  frame: FrameView;
  children: ReactNode;
}) {
  const { pathname } = useNavigation();
  const screenRef = useRef<HTMLElement>(null);

  useEffect(() => {
    screenRef.current?.scrollTo(0, 0);
  }, [pathname]);

  return (
    <div className="frame">
      <Header initial={frame} />
      <SyncStrip />
      <RunningJobs />
      <main ref={screenRef} className="frame__screen">
        {children}
      </main>
      <TabBar />
      <BannerArea>
        <SyncBanner />
        <KeptCopyBanner />
        <UpdateBanner />
      </BannerArea>
    </div>
  );
}
