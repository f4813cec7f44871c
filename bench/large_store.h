#pragma once

#include "core/store/store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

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

struct ExpenseShape {
    int expenses = 20000;
    int years = 12;
    int receipt_every = 0;                    // every n-th expense carries a receipt photo; 0: none
    std::size_t receipt_characters = 200'000; // a 1200 × 1600 photo at quality 70, in base64
};

// Adds years of expenses ending today, a few a day, in the usual categories, with notes now and
// then and (as the shape asks) receipt photos as data URLs.
void add_expenses(Store& store, const ExpenseShape& shape, Instant today);

// The clock of the benchmarks' stores.
const Clock& bench_clock();

// A benchmark's store, opened from the file `environment_variable` names or, without it, from
// `file_name` in the temporary directory. A store that is not there yet is made by `fill` (and kept
// for later runs).
std::unique_ptr<Store> open_bench_store(const char* environment_variable, const char* file_name,
                                        const std::function<void(Store&)>& fill);

} // namespace brindle::bench
