import type { ContactRow } from "../../api/clients";
import { Icon } from "../../components/Icon";
import { newContact } from "./clientFormEdits";
import { FormSection } from "../../components/FormSection";

export function ContactsSection({
  contacts,
  readOnly,
  onChange,
}: {
  contacts: ContactRow[];
  readOnly: boolean;
  onChange: (contacts: ContactRow[]) => void;
}) {
  const edit = (id: string, change: Partial<ContactRow>) =>
    onChange(
      contacts.map((contact) =>
        contact.id === id ? { ...contact, ...change } : contact,
      ),
    );

  return (
    <FormSection title="Contacts">
      {contacts.length > 0 && (
        <ul className="form-card form-card--list">
          {contacts.map((contact) => (
            <li key={contact.id} className="client-contact">
              <div className="client-contact__line">
                <input
                  className="form-input"
                  aria-label="Contact name"
                  value={contact.name}
                  placeholder="Jane Smith"
                  autoComplete="off"
                  onChange={(event) =>
                    edit(contact.id, { name: event.target.value })
                  }
                />
                <input
                  className="form-chip client-contact__role"
                  aria-label="Contact role"
                  value={contact.role}
                  placeholder="Billing"
                  autoComplete="off"
                  onChange={(event) =>
                    edit(contact.id, { role: event.target.value })
                  }
                />
                {!readOnly && (
                  <button
                    type="button"
                    className="client-remove"
                    aria-label="Remove contact"
                    onClick={() =>
                      onChange(contacts.filter((c) => c.id !== contact.id))
                    }
                  >
                    <Icon name="close" size={14} strokeWidth={2} />
                  </button>
                )}
              </div>
              <input
                type="email"
                className="form-input client-contact__email"
                aria-label="Contact e-mail"
                value={contact.email}
                placeholder="billing@example.com"
                autoComplete="off"
                onChange={(event) =>
                  edit(contact.id, { email: event.target.value })
                }
              />
            </li>
          ))}
        </ul>
      )}
      {!readOnly && (
        <button
          type="button"
          className="client-add"
          onClick={() => onChange([...contacts, newContact(contacts)])}
        >
          + Add contact
        </button>
      )}
    </FormSection>
  );
}
