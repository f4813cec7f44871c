// Whether a form shows that the whole store was replaced under its typing
// (a restore, or data pulled from another device). A form without unsaved
// typing simply shows the new data; one with typing keeps it and says so
// until the typing is saved or given up.

/** The part of the event feed the notice listens to. */
export interface ReplacedFeed {
  onReplaced(listener: () => void): () => void;
}

export const storeReplacedText =
  "Your data was replaced from another device or a backup. Check this form before saving.";

export class ReplacedNotice {
  private readonly feed: ReplacedFeed;
  private readonly listeners = new Set<() => void>();
  private dirty = false;
  private shown = false;

  constructor(feed: ReplacedFeed) {
    this.feed = feed;
  }

  /** Listens for replacements until the returned stop is called. */
  follow(): () => void {
    return this.feed.onReplaced(() => {
      if (this.dirty) this.set(true);
    });
  }

  /** Whether the form holds typing that is not saved; without any the notice goes. */
  setDirty(dirty: boolean): void {
    this.dirty = dirty;
    if (!dirty) this.set(false);
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  readonly getSnapshot = (): boolean => this.shown;

  private set(shown: boolean): void {
    if (shown === this.shown) return;
    this.shown = shown;
    for (const listener of [...this.listeners]) listener();
  }
}
