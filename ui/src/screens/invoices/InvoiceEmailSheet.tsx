import { useEffect, useRef, useState } from "react";
import type { EmailContact } from "../../api/invoiceScreen";
import { Icon } from "../../components/Icon";
import {
  type RecipientGroup,
  type RecipientLists,
  type Recipients,
  addTyped,
  assign,
  groupOf,
  initialRecipients,
  recipientLists,
  unassign,
} from "./emailRecipients";
import { InvoiceLifecycleSheet } from "./InvoiceLifecycleSheet";

const captions: Record<RecipientGroup, string> = {
  to: "To",
  cc: "CC",
  bcc: "BCC",
};

/**
 * "Send Invoice": To, CC and BCC among the client's contacts or typed
 * addresses, and a personal message that the screen keeps between openings.
 */
export function InvoiceEmailSheet({
  contacts,
  message,
  sending,
  onMessageChange,
  onCancel,
  onSend,
}: {
  contacts: EmailContact[];
  message: string;
  sending: boolean;
  onMessageChange: (message: string) => void;
  onCancel: () => void;
  onSend: (lists: RecipientLists) => void;
}) {
  const [recipients, setRecipients] = useState<Recipients>(() =>
    initialRecipients(contacts.map((contact) => contact.email)),
  );
  const [shown, setShown] = useState({ cc: false, bcc: false });
  const messageRef = useRef<HTMLTextAreaElement>(null);
  // After the dialog opens, which focuses its first control.
  useEffect(() => messageRef.current?.focus(), []);
  const groups: RecipientGroup[] = ["to"];
  if (shown.cc) groups.push("cc");
  if (shown.bcc) groups.push("bcc");

  return (
    <InvoiceLifecycleSheet
      label="Send Invoice"
      closeOnOutside
      onClose={onCancel}
    >
      <h2 className="invoice-sheet__title">Send Invoice</h2>
      <div className="email-sheet__groups">
        {groups.map((group) => (
          <RecipientBlock
            key={group}
            group={group}
            contacts={contacts}
            recipients={recipients}
            onChange={setRecipients}
          />
        ))}
      </div>
      {(!shown.cc || !shown.bcc) && (
        <div className="email-sheet__reveal">
          {!shown.cc && (
            <button
              type="button"
              className="link email-sheet__link"
              onClick={() => setShown({ ...shown, cc: true })}
            >
              + Add CC
            </button>
          )}
          {!shown.bcc && (
            <button
              type="button"
              className="link email-sheet__link"
              onClick={() => setShown({ ...shown, bcc: true })}
            >
              + Add BCC
            </button>
          )}
        </div>
      )}
      <label className="email-sheet__message">
        <span className="email-sheet__message-label">Message (optional)</span>
        <textarea
          className="field__control"
          rows={4}
          placeholder="Add a personal note to accompany the invoice…"
          ref={messageRef}
          value={message}
          onChange={(event) => onMessageChange(event.target.value)}
        />
      </label>
      <div className="invoice-sheet__actions">
        <button type="button" className="button" onClick={onCancel}>
          Cancel
        </button>
        <button
          type="button"
          className="button invoice-button--sent"
          disabled={sending || recipients.length === 0}
          onClick={() => onSend(recipientLists(recipients))}
        >
          {sending ? (
            <>
              <Icon name="loader" size={16} className="invoice-busy__spinner" />
              Sending…
            </>
          ) : (
            "Send"
          )}
        </button>
      </div>
    </InvoiceLifecycleSheet>
  );
}

function RecipientBlock({
  group,
  contacts,
  recipients,
  onChange,
}: {
  group: RecipientGroup;
  contacts: EmailContact[];
  recipients: Recipients;
  onChange: (recipients: Recipients) => void;
}) {
  const [typed, setTyped] = useState("");
  const caption = captions[group];
  const contactAddresses = new Set(contacts.map((contact) => contact.email));
  const adHoc = recipients.filter(
    ([address, each]) => each === group && !contactAddresses.has(address),
  );
  const add = () => {
    const added = addTyped(recipients, typed, group);
    if (!added) return;
    onChange(added);
    setTyped("");
  };

  return (
    <fieldset className="email-group">
      <legend className="email-group__caption">{caption}</legend>
      {contacts.map((contact, index) => (
        <label key={`${contact.email}-${index}`} className="email-group__row">
          <input
            type="checkbox"
            checked={groupOf(recipients, contact.email) === group}
            onChange={(event) =>
              onChange(
                event.target.checked
                  ? assign(recipients, contact.email, group)
                  : unassign(recipients, contact.email),
              )
            }
          />
          <span className="email-group__name">
            {contact.name || contact.email}
          </span>
          {contact.name && (
            <span className="email-group__address">{contact.email}</span>
          )}
          {contact.role && (
            <small className="email-group__role">({contact.role})</small>
          )}
        </label>
      ))}
      {adHoc.map(([address]) => (
        <label key={address} className="email-group__row">
          <input
            type="checkbox"
            checked
            onChange={() => onChange(unassign(recipients, address))}
          />
          <span className="email-group__name">{address}</span>
          <small className="email-group__role">(ad hoc)</small>
        </label>
      ))}
      <div className="email-group__add">
        <input
          type="email"
          className="field__control"
          placeholder="Other email address"
          aria-label={`Other ${caption} email address`}
          value={typed}
          onChange={(event) => setTyped(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== "Enter") return;
            event.preventDefault();
            add();
          }}
        />
        <button
          type="button"
          className="link email-sheet__link"
          aria-label={`Add ${caption} address`}
          onClick={add}
        >
          Add
        </button>
      </div>
    </fieldset>
  );
}
