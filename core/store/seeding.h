#pragma once

namespace brindle {

class Store;

// Adds Settings row 1 (mileage at 45 pence) when it is missing.
void ensure_settings(Store& store);
// Adds an empty CompanyProfile row 1 when it is missing.
void ensure_company_profile(Store& store);

} // namespace brindle
