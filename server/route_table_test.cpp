#include "server/api.h"

#include <gtest/gtest.h>

namespace brindle {

// Every kind of failure has its own answer; the page tells them apart by status and code ("Try again"
// for an unavailable store, the form's error box for an invalid one).
TEST(RouteTable, MapsEachFailureKindToItsAnswer) {
    const std::pair<FailureKind, RouteTable::ErrorAnswer> cases[] = {
        {FailureKind::invalid, {400, "invalid"}},
        {FailureKind::not_found, {404, "not_found"}},
        {FailureKind::lease_refused, {409, "lease_refused"}},
        {FailureKind::unavailable, {503, "store_unavailable"}},
        {FailureKind::failed, {400, "failed"}},
        {FailureKind::offline, {503, "offline"}},
        {FailureKind::refused_by_service, {502, "refused_by_service"}},
        {FailureKind::disk_full, {507, "disk_full"}},
    };
    for (const auto& [kind, answer] : cases)
        EXPECT_EQ(RouteTable::error_answer(kind), answer) << answer.code;
}

} // namespace brindle
