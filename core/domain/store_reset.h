#pragma once

#include <string_view>

namespace brindle {

class Store;

// What the user types to confirm erasing the store: exactly this, capitals, no blanks.
inline constexpr std::string_view reset_confirmation = "RESET";

// Empties the business tables in one transaction, then adds the default settings row and the default
// company profile: the store as on first start. The Google connection is left alone.
void reset_database(Store& store);

} // namespace brindle
