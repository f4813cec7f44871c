/*
 * Answers the two read-only requests of the Log tab by turning query text into filters and handing
 * them, with the open store, to the log views.
 */
#include "core/domain/log_views.h"
#include "server/api.h"
#include "server/store_host.h"

#include <charconv>

namespace brindle {

// GET /api/log: the Log tab.
// GET /api/log/history?client=&from=&to=&status=&type=&limit=: the log history, filtered and paged.
void add_log_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/log", [&context](const http::Request&) {
        Store& store = context.stores.store();
        return log_home_view(store, store.clock().now());
    });

    routes.json("GET", "/api/log/history", [&context](const http::Request& request) {
        LogHistoryFilters filters;
        filters.client = request.query_value("client").value_or("");
        filters.from = request.query_value("from").value_or("");
        filters.to = request.query_value("to").value_or("");
        filters.status = request.query_value("status").value_or("all");
        filters.type = request.query_value("type").value_or("all");
        // Without a limit the filters keep their own default.
        if (auto limit = request.query_value("limit")) {
            long long value = 0;
            auto [end, error] = std::from_chars(limit->data(), limit->data() + limit->size(), value);
            // The whole text must be one number of at least 1: "25" passes, while "25x" stops
            // before the x, "" and " 25" hold no leading number, and a value too big for long long
            // sets the error.
            if (error != std::errc() || end != limit->data() + limit->size() || value < 1)
                throw Failure("The number of entries to show must be a whole number above 0.");
            filters.limit = value;
        }
        Store& store = context.stores.store();
        return log_history_view(store, filters);
    });
}

} // namespace brindle
