import { useEffect, useRef, useState } from "react";
import { type ApiError, toApiError } from "./client";
import { changeFeed } from "./events";

export interface LiveView<T> {
  /** The latest answer; the initial value until the first answer arrives. */
  data: T | undefined;
  /** The failure of the latest fetch, cleared by the next success. */
  error: ApiError | undefined;
}

export interface LiveViewOptions<T> {
  /** Shown until the first answer arrives. */
  initial?: T;
  /**
   * The screen state the fetcher's query depends on (filters, a page size),
   * as text: a change fetches again. The last answer stays shown meanwhile.
   */
  query?: string;
}

/**
 * Fetches a view and fetches it again whenever one of `tables` changes or
 * the query changes. Only the answer to the latest fetch is kept, so a slow
 * earlier answer never overwrites a newer one.
 */
export function useLiveView<T>(
  fetcher: () => Promise<T>,
  tables: readonly string[],
  options: LiveViewOptions<T> = {},
): LiveView<T> {
  const [view, setView] = useState<LiveView<T>>({
    data: options.initial,
    error: undefined,
  });
  const fetcherRef = useRef(fetcher);
  useEffect(() => {
    fetcherRef.current = fetcher;
  });

  const tableKey = tables.join("\n");
  const query = options.query ?? "";
  useEffect(() => {
    let latest = 0;
    let active = true;
    const load = () => {
      const call = ++latest;
      fetcherRef.current().then(
        (data) => {
          if (active && call === latest) setView({ data, error: undefined });
        },
        (error: unknown) => {
          if (active && call === latest) {
            setView((previous) => ({
              data: previous.data,
              error: toApiError(error),
            }));
          }
        },
      );
    };
    const unsubscribe = changeFeed.subscribe(tableKey.split("\n"), load);
    load();
    return () => {
      active = false;
      unsubscribe();
    };
  }, [tableKey, query]);

  return view;
}
