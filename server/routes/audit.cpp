/*
 * Serves pages of audit events, starting at the newest when no offset is given.
 */
#include "core/audit/audit_log.h"
#include "core/audit/audit_view.h"
#include "server/api.h"

#include <charconv>

namespace brindle {

// GET /api/audit?offset=N: the Audit Log screen's next page of events, newest first.
void add_audit_routes(RouteTable& routes, AuditLog& audit) {
    routes.json("GET", "/api/audit", [&audit](const http::Request& request) {
        long long offset = 0;
        if (auto text = request.query_value("offset")) {
            // Parsing stops at the first character that is not part of the number, so the end is
            // compared too: "12x" is refused, as are an empty text, "-5" and a number too large
            // for the type.
            auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), offset);
            if (error != std::errc() || end != text->data() + text->size() || offset < 0)
                throw Failure("The number of events to skip must be a whole number.");
        }
        return audit_page_view(audit.newest(offset, audit_page_size));
    });
}

} // namespace brindle
