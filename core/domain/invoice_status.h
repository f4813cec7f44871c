#pragma once

#include "core/base/clock.h"
#include "core/domain/entry_status.h"
#include "core/store/value.h"

namespace brindle {

// Overdue is shown, never stored: a "sent" invoice whose `dueAt` (local midnight of the due day) has
// been reached, so from the first moment of the due day onward.
bool is_invoice_overdue(const Json& invoice, Instant now);

// An invoice's pill: the status key in lower case ("draft" … "void"), or "overdue" for an overdue
// invoice when the screen shows that form (the invoice screen does; the lists show "sent").
StatusBadge invoice_badge(const Json& invoice, Instant now, bool show_overdue);

} // namespace brindle
