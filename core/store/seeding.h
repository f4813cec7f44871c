#pragma once

namespace brindle {

class Store;

// The mileage rate of a new store, and of a store whose settings do not say.
inline constexpr int default_mileage_rate_in_pence = 45;

// Adds Settings row 1 (mileage at the default rate) when it is missing.
void ensure_settings(Store& store);
// Adds an empty CompanyProfile row 1 when it is missing.
void ensure_company_profile(Store& store);

} // namespace brindle
