#pragma once

#include "core/format/money.h"
#include "core/store/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace brindle {

class Store;

// What the user types to confirm loading the demonstration business: exactly this, capitals, no blanks.
inline constexpr std::string_view demo_confirmation = "DEMO";

// The tables the demonstration business replaces (and a reset empties). The Google connection, the
// audit log, snapshots and device preferences are outside them.
inline constexpr std::string_view business_tables[] = {"clients",  "timeEntries", "mileageEntries",
                                                       "invoices", "settings",    "companyProfile",
                                                       "expenses", "closedYears"};

// A sole-trader consultancy with work from April 2025 to August 2026: the company profile with its
// logo, five clients, their time and mileage entries (each at its own rate, all at 09:00 local time,
// nothing after 22 August 2026 09:00), eighteen invoices built from that work, and the expenses, some
// with a receipt. Every id is a fresh UUID; `now` stamps `updatedAt` where the record has no date of
// its own.
struct DemoData {
    Json company_profile;
    std::vector<Json> clients;
    std::vector<Json> time_entries;
    std::vector<Json> mileage_entries;
    std::vector<Json> invoices;
    std::vector<Json> expenses;
};
DemoData build_demo_data(Instant now);

// Replaces the business tables with the demonstration business in one transaction (a failure leaves
// the store as it was), then adds the default settings row.
void load_demo_data(Store& store);

// A receipt drawn for an expense, as an SVG data URL: the description (em dashes as hyphens, cut to 26
// characters and "..." past 28), the day, the amount, a random reference and a decorative barcode.
std::string demo_receipt_data_url(Instant date, Money amount, std::string_view description);

} // namespace brindle
