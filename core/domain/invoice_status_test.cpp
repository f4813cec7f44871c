/*
 * Checks the overdue rule and the badge on hand-made JSON invoices, without a store. Each call is
 * given its own `now`, so the outcome does not depend on the real clock.
 */
#include "core/domain/invoice_status.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(InvoiceStatus, OverdueFromTheFirstMomentOfTheDueDayWhenSent) {
    const Instant due = 1'741'046'400'000; // a local midnight
    struct Case {
        Json invoice;
        Instant now;
        bool overdue;
    };
    // The first three cases close in on the boundary: reaching `due` counts as overdue, one unit
    // earlier does not. Without `dueAt` even twice that instant is not late.
    const Case cases[] = {
        {{{"status", "sent"}, {"dueAt", instant_value(due)}}, due + 1, true},
        {{{"status", "sent"}, {"dueAt", instant_value(due)}}, due, true},
        {{{"status", "sent"}, {"dueAt", instant_value(due)}}, due - 1, false},
        {{{"status", "sent"}}, due * 2, false},
        {{{"status", "printed"}, {"dueAt", instant_value(due)}}, due + 1, false},
        {{{"status", "paid"}, {"dueAt", instant_value(due)}}, due + 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_invoice_overdue(c.invoice, c.now), c.overdue) << c.invoice.dump();
}

TEST(InvoiceStatus, BadgeShowsTheKeyAndTheOverdueFormOnlyWhenAsked) {
    // Due at 1000 and viewed at 2000, so only the flag makes the next two results differ.
    const Json late{{"status", "sent"}, {"dueAt", instant_value(1000)}};
    EXPECT_EQ(invoice_badge(late, 2000, true).status, "overdue");
    EXPECT_EQ(invoice_badge(late, 2000, false).label, "sent");
    EXPECT_EQ(invoice_badge(Json{{"status", "void"}}, 0, true).status, "void");
    const StatusBadge unknown = invoice_badge(Json{{"status", "archived"}}, 0, true);
    EXPECT_EQ(unknown.label, "archived");
    EXPECT_EQ(unknown.status, "draft");
}

} // namespace
} // namespace brindle
