import {
  type EntryFormView,
  getEntryForm,
  getNewEntryForm,
} from "../../api/entries";
import type { EntryKind } from "../../api/log";
import { useRoute } from "../../frame/navigation";

/** Which form the route asks for; `key` names it, so a new route starts afresh. */
export interface EntryTarget {
  key: string;
  /** Undefined when the route names a kind that does not exist. */
  kind: EntryKind | undefined;
  /** Undefined for a new entry. */
  id: string | undefined;
  load: () => Promise<EntryFormView>;
}

function entryKind(text: string | null | undefined): EntryKind | undefined {
  return text === "time" || text === "mileage" ? text : undefined;
}

/** The entry of /log/new?type=…&date=… or /log/:type/:id/edit. */
export function useEntryTarget(): EntryTarget {
  const { params, query } = useRoute();
  if (params.id === undefined) {
    const kind = query.get("type") === "mileage" ? "mileage" : "time";
    const date = query.get("date") ?? undefined;
    return {
      key: `new\n${kind}\n${date ?? ""}`,
      kind,
      id: undefined,
      load: () => getNewEntryForm(kind, date),
    };
  }
  const id = params.id;
  const kind = entryKind(params.type);
  return {
    key: `edit\n${params.type ?? ""}\n${id}`,
    kind,
    id,
    load: () =>
      kind === undefined
        ? Promise.reject(new Error("unknown entry type"))
        : getEntryForm(kind, id),
  };
}
