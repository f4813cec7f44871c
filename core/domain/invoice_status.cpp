#include "core/domain/invoice_status.h"

#include "core/store/record_members.h"

namespace brindle {

bool is_invoice_overdue(const Json& invoice, Instant now) {
    if (text_member(invoice, "status") != "sent")
        return false;
    const std::optional<Instant> due = instant_member(invoice, "dueAt");
    return due && *due <= now;
}

StatusBadge invoice_badge(const Json& invoice, Instant now, bool show_overdue) {
    if (show_overdue && is_invoice_overdue(invoice, now))
        return {"overdue", "overdue"};
    const std::string status = text_member(invoice, "status");
    for (std::string_view known : {"draft", "printed", "sent", "paid", "void"}) {
        if (status == known)
            return {status, status};
    }
    // A status written by another tool: shown as it stands, in the draft's neutral colours.
    return {status, "draft"};
}

} // namespace brindle
