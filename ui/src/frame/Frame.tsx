import { type ReactNode, useEffect, useRef } from "react";
import type { FrameView } from "../api/frame";
import { BannerArea } from "./BannerArea";
import { Header } from "./Header";
import { RunningJobs } from "./RunningJobs";
import { useNavigation } from "./navigation";
import { TabBar } from "./TabBar";
import "./Frame.css";

/** Header, running work, the routed screen (the only part that scrolls), tab bar and banners. */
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
      <RunningJobs />
      <main ref={screenRef} className="frame__screen">
        {children}
      </main>
      <TabBar />
      <BannerArea />
    </div>
  );
}
