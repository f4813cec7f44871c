import { useEffect, useState, useSyncExternalStore } from "react";
import { changeFeed } from "../api/events";
import { type ReplacedFeed, ReplacedNotice } from "./replacedNotice";

/**
 * True while the form's unsaved typing (`dirty`) outlived a replacement of
 * the whole store: the form keeps the typing and shows StoreReplacedNotice
 * above its fields. Every editor calls it with its own idea of unsaved.
 */
export function useStoreReplacedNotice(
  dirty: boolean,
  feed: ReplacedFeed = changeFeed,
): boolean {
  const [notice] = useState(() => new ReplacedNotice(feed));
  useEffect(() => notice.follow(), [notice]);
  useEffect(() => notice.setDirty(dirty), [notice, dirty]);
  const shown = useSyncExternalStore(notice.subscribe, notice.getSnapshot);
  return shown && dirty;
}
