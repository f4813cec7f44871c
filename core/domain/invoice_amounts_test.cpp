/*
 * Checks the value of single lines by type and quantity, then the sum over a list. The table
 * covers whole and fractional quantities and a line with no quantity or rate.
 */
#include "core/domain/invoice_amounts.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// The quantity is a Json value so that a case can pass an integer or a fraction, which line_amount
// handles in separate branches.
Json line(std::string_view type, Json quantity, std::int64_t rate) {
    return Json{{"type", type}, {"quantity", std::move(quantity)}, {"unitRateInPence", rate}};
}

TEST(InvoiceAmounts, ValuesEachLineByItsType) {
    struct Case {
        Json line;
        Money pence;
    };
    const Case cases[] = {
        {line("time", 90, 4500), 6750},
        {line("time", 50, 6000), 5000},
        {line("time", 11, 330), 60}, // 60.5 rounds up
        {line("time", 1, 150), 3},   // 2.5 rounds up
        {line("mileage", 37, 45), 1665},
        {line("expense", 1, 1500), 1500},
        {line("expense", 3, 250), 750},
        {line("other", 2, 100), 200}, // any other type is valued like an expense
        {line("mileage", 2.5, 45), 113},
        {Json{{"type", "time"}}, 0},
    };
    // The line's JSON is printed on failure to tell which case it was.
    for (const Case& c : cases)
        EXPECT_EQ(line_amount(c.line), c.pence) << c.line.dump();
}

TEST(InvoiceAmounts, TotalIsTheSumOfTheLines) {
    const Json lines =
        Json::array({line("time", 90, 4500), line("expense", 1, 1500), line("mileage", 37, 45)});
    EXPECT_EQ(invoice_total(lines), 6750 + 1500 + 1665);
    EXPECT_EQ(invoice_total(Json::array()), 0);
    // A default Json is null, not an array, and is worth nothing.
    EXPECT_EQ(invoice_total(Json()), 0);
}

} // namespace
} // namespace brindle
