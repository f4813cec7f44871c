#pragma once

#include "core/store/value.h"

namespace brindle {

class Transaction;

// The rate upgrade: a client with a number `hourlyRate` and no `hourlyRates` gets one rate
// "Standard" at that number. `hourlyRate` stays. Answers whether the record changed.
bool upgrade_client_rates(Json& client);

// The contact upgrade: a client without `contacts` gets them from `contactName` and `email`
// (one "Billing" contact when either is non-empty, else none); both legacy members are then
// removed in every case. Answers whether the record changed.
bool upgrade_client_contacts(Json& client);

// Brings every client of a store made at schema `from_version` up to date: the rate upgrade for
// versions before 4, the contact upgrade for versions before 9.
void upgrade_clients(Transaction& transaction, int from_version);

// Applies both upgrades to every client, whatever version the data came from.
void repair_clients(Transaction& transaction);

} // namespace brindle
