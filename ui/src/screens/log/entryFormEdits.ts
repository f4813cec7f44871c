import type { EntryFields, EntryFormView } from "../../api/entries";

// What the entry form does to its typed state as the user works: the few
// screen rules that act while typing. The checks and the record are the
// server's.

type View = Pick<EntryFormView, "kind" | "id" | "clients">;

/**
 * The chosen client becomes the entry's. A new time entry also takes that
 * client's description for new entries and its first rate, replacing what
 * was typed; other entries change only the client.
 */
export function withClient(
  fields: EntryFields,
  clientId: string,
  view: View,
): EntryFields {
  const client = view.clients.find((candidate) => candidate.id === clientId);
  if (view.kind !== "time" || view.id !== "" || client === undefined) {
    return { ...fields, clientId };
  }
  return {
    ...fields,
    clientId,
    description: client.newEntryDescription,
    rateId: client.rates[0]?.id ?? "",
  };
}

/**
 * A description left blank is filled in: the mileage description for
 * mileage, the chosen client's description for new entries for time.
 */
export function withDescriptionFilled(
  fields: EntryFields,
  view: View & Pick<EntryFormView, "mileageDescription">,
): EntryFields {
  if (fields.description.trim() !== "") return fields;
  if (view.kind === "mileage") {
    return { ...fields, description: view.mileageDescription };
  }
  const client = view.clients.find(
    (candidate) => candidate.id === fields.clientId,
  );
  if (client === undefined) return fields;
  return { ...fields, description: client.newEntryDescription };
}

/** The ticked set with `itemId` ticked or not. */
export function withTicked(
  fields: EntryFields,
  itemId: string,
  ticked: boolean,
): EntryFields {
  const others = fields.ticked.filter((id) => id !== itemId);
  return { ...fields, ticked: ticked ? [...others, itemId] : others };
}
