/*
 * Fills the two tables that hold a single row each, going through a write transaction that names
 * just that table. The check for row 1 and the add share one transaction, so a repeated call
 * leaves existing values alone.
 */
#include "core/store/seeding.h"

#include "core/store/store.h"

namespace brindle {

void ensure_settings(Store& store) {
    store.write({"settings"}, [](Transaction& transaction) {
        if (transaction.get("settings", 1))
            return;
        Json settings = Json::object();
        settings["id"] = 1;
        settings["mileageRateInPence"] = default_mileage_rate_in_pence;
        transaction.add("settings", settings);
    });
}

void ensure_company_profile(Store& store) {
    // Read before write() is called, so time spent in there does not shift updatedAt.
    Instant now = store.clock().now();
    store.write({"companyProfile"}, [now](Transaction& transaction) {
        if (transaction.get("companyProfile", 1))
            return;
        Json address = Json::object();
        address["line1"] = "";
        address["town"] = "";
        address["postcode"] = "";
        address["country"] = "United Kingdom";
        Json profile = Json::object();
        profile["id"] = 1;
        profile["name"] = "";
        profile["address"] = std::move(address);
        profile["signoffMessage"] = "Thank you for your business.";
        profile["updatedAt"] = instant_value(now);
        transaction.add("companyProfile", profile);
    });
}

} // namespace brindle
