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

// Applies both upgrades to every client, whatever version the data came from.
void repair_clients(Transaction& transaction);

} // namespace brindle
