#pragma once

#include "core/store/store.h"

#include <cstdint>

namespace brindle::bench {

struct LargeStoreShape {
    int clients = 300;
    int time_entries = 100000;
    int mileage_entries = 20000;
    int invoices = 5000;
    int unbilled = 300; // the newest entries of each kind stay unbilled
    int years = 12;
};

// Fills an empty store with years of realistic work: clients with rates, time and mileage entries,
// nearly all of them billed on invoices (most paid, some in flight, a few void), ending today.
void fill_large_store(Store& store, const LargeStoreShape& shape, Instant today);

} // namespace brindle::bench
