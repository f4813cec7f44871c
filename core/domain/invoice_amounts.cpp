/*
 * Values invoice lines in pence and adds them up. Each line is rounded on its own inside
 * line_amount, so the total is a plain integer sum.
 */
#include "core/domain/invoice_amounts.h"

#include "core/domain/entry_status.h"
#include "core/store/record_members.h"

#include <cmath>

namespace brindle {

namespace {

// A quantity as stored: whole numbers exactly, fractions (written by other tools) as doubles.
double quantity_of(const Json& line) {
    // A missing or non-numeric quantity counts as 0, which makes the line worth nothing.
    auto found = line.find("quantity");
    if (found == line.end() || !found->is_number())
        return 0;
    return found->get<double>();
}

} // namespace

Money line_amount(const Json& line) {
    if (!line.is_object())
        return 0;
    const std::int64_t rate = integer_member(line, "unitRateInPence");
    if (text_member(line, "type") == "time") {
        // The quantity is in minutes: 90 at a rate of 4500 is 1.5 × 4500 = 6750.
        return static_cast<Money>(round_half_up(quantity_of(line) / 60 * static_cast<double>(rate)));
    }
    auto quantity = line.find("quantity");
    // Whole quantities are multiplied as integers and never pass through a double. A fraction goes
    // on to the rounding below: 2.5 × 45 = 112.5 becomes 113.
    if (quantity != line.end() && quantity->is_number_integer())
        return quantity->get<std::int64_t>() * rate;
    return static_cast<Money>(round_half_up(quantity_of(line) * static_cast<double>(rate)));
}

Money invoice_total(const Json& lines) {
    Money total = 0;
    if (!lines.is_array())
        return total;
    for (const Json& line : lines)
        total += line_amount(line);
    return total;
}

} // namespace brindle
