// The send sheet's recipients: an ordered map from address to group. An
// address is in one group at most and keeps the place where it first entered.

export type RecipientGroup = "to" | "cc" | "bcc";

export type Recipients = readonly (readonly [string, RecipientGroup])[];

export interface RecipientLists {
  to: string[];
  cc: string[];
  bcc: string[];
}

/** Every contact address in "to", in contact order; a shared address once. */
export function initialRecipients(addresses: readonly string[]): Recipients {
  let recipients: Recipients = [];
  for (const address of addresses) {
    if (!recipients.some(([each]) => each === address))
      recipients = assign(recipients, address, "to");
  }
  return recipients;
}

export function groupOf(
  recipients: Recipients,
  address: string,
): RecipientGroup | undefined {
  return recipients.find(([each]) => each === address)?.[1];
}

/** Puts `address` in `group`, taking it out of any other; its place stays. */
export function assign(
  recipients: Recipients,
  address: string,
  group: RecipientGroup,
): Recipients {
  if (groupOf(recipients, address) === undefined)
    return [...recipients, [address, group]];
  return recipients.map(([each, current]) =>
    each === address ? ([each, group] as const) : ([each, current] as const),
  );
}

export function unassign(recipients: Recipients, address: string): Recipients {
  return recipients.filter(([each]) => each !== address);
}

/**
 * A typed address: trimmed, and added only when not empty and holding "@".
 * Answers undefined when nothing is added.
 */
export function addTyped(
  recipients: Recipients,
  text: string,
  group: RecipientGroup,
): Recipients | undefined {
  const address = text.trim();
  if (address === "" || !address.includes("@")) return undefined;
  return assign(recipients, address, group);
}

/** The three lists, each in map order. */
export function recipientLists(recipients: Recipients): RecipientLists {
  const lists: RecipientLists = { to: [], cc: [], bcc: [] };
  for (const [address, group] of recipients) lists[group].push(address);
  return lists;
}
