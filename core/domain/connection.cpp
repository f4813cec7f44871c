/*
 * Tests for the "google" row in `connections`; the Store form opens its own read and calls the
 * Transaction form.
 */
#include "core/domain/connection.h"

#include "core/store/store.h"

namespace brindle {

bool is_google_connected(Transaction& transaction) {
    return transaction.get("connections", "google").has_value();
}

bool is_google_connected(Store& store) {
    return store.read({"connections"},
                      [](Transaction& transaction) { return is_google_connected(transaction); });
}

} // namespace brindle
