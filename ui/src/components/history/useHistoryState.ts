import { useState } from "react";

/**
 * What a history screen keeps while it is open: whether the filter panel
 * is open, the filters, and how many rows are shown. Showing more raises
 * the limit by a page; changing the filters keeps it.
 */
export function useHistoryState<Filters extends object>(
  noFilters: Filters,
  pageSize: number,
): HistoryState<Filters> {
  const [panelOpen, setPanelOpen] = useState(false);
  const [filters, setFilters] = useState<Filters>(noFilters);
  const [limit, setLimit] = useState(pageSize);
  return {
    panelOpen,
    togglePanel: () => setPanelOpen((open) => !open),
    filters,
    setFilter: (name: keyof Filters, value: string) =>
      setFilters((current) => ({ ...current, [name]: value })),
    clearFilters: () => setFilters(noFilters),
    limit,
    showMore: () => setLimit((shown) => shown + pageSize),
  };
}

export interface HistoryState<Filters> {
  panelOpen: boolean;
  togglePanel: () => void;
  filters: Filters;
  setFilter: (name: keyof Filters, value: string) => void;
  clearFilters: () => void;
  limit: number;
  showMore: () => void;
}
