/*
 * Erases the business records and puts back the default rows.
 */
#include "core/domain/store_reset.h"

#include "core/domain/demo_data.h"
#include "core/store/seeding.h"
#include "core/store/store.h"

namespace brindle {

void reset_database(Store& store) {
    store.write({"clients", "timeEntries", "mileageEntries", "invoices", "settings", "companyProfile",
                 "expenses", "closedYears"},
                [](Transaction& transaction) {
                    for (std::string_view table : business_tables)
                        transaction.clear(table);
                });
    // These follow the clearing because it would otherwise remove the rows they add.
    ensure_settings(store);
    ensure_company_profile(store);
}

} // namespace brindle
