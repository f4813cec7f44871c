/*
 * Brings client records of older schemas up to date by editing their JSON in place.
 * upgrade_clients picks the steps by version, rates before contacts, and writes back just the
 * records that changed; repair_clients takes the same path from version 0. Each step looks at the
 * record itself, so a second run changes nothing.
 */
#include "core/store/client_upgrades.h"

#include "core/base/uuid.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

namespace brindle {

namespace {

// The schema versions that brought each change to clients.
constexpr int rates_version = 4;
constexpr int contacts_version = 9;

bool is_non_empty_text(const Json& client, const char* name) {
    return !text_member(client, name).empty();
}

} // namespace

bool upgrade_client_rates(Json& client) {
    auto rate = client.find("hourlyRate");
    // Existing hourlyRates win, even an empty list.
    if (rate == client.end() || !rate->is_number() || client.contains("hourlyRates"))
        return false;
    Json standard = Json::object();
    standard["id"] = new_uuid();
    standard["description"] = "Standard";
    standard["rateInPence"] = *rate;
    client["hourlyRates"] = Json::array({standard});
    return true;
}

bool upgrade_client_contacts(Json& client) {
    bool changed = false;
    if (!client.contains("contacts")) {
        Json contacts = Json::array();
        if (is_non_empty_text(client, "contactName") || is_non_empty_text(client, "email")) {
            Json contact = Json::object();
            contact["id"] = new_uuid();
            // A contact made from an email alone gets an empty name, not a missing one.
            contact["name"] = is_non_empty_text(client, "contactName") ? client["contactName"] : Json("");
            if (is_non_empty_text(client, "email"))
                contact["email"] = client["email"];
            contact["role"] = "Billing";
            contacts.push_back(std::move(contact));
        }
        client["contacts"] = std::move(contacts);
        changed = true;
    }
    // Erased after the contact has copied them. Unlike ||, |= does not short-circuit, so both
    // erasures run.
    changed |= client.erase("contactName") > 0;
    changed |= client.erase("email") > 0;
    return changed;
}

void upgrade_clients(Transaction& transaction, int from_version) {
    // Contacts are the newest step: version 6 skips the rates and gets the contacts, version 9
    // needs neither.
    if (from_version >= contacts_version)
        return;
    for (Json client : transaction.all("clients")) {
        bool changed = false;
        if (from_version < rates_version)
            changed |= upgrade_client_rates(client);
        changed |= upgrade_client_contacts(client);
        if (changed)
            transaction.put("clients", client);
    }
}

void repair_clients(Transaction& transaction) {
    upgrade_clients(transaction, 0);
}

} // namespace brindle
