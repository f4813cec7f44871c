#include "core/domain/expenses.h"

#include "core/domain/expense_views.h"
#include "core/media/receipt_image.h"
#include "core/store/store.h"
#include "server/api.h"
#include "server/store_host.h"
#include "server/upload_files.h"

#include <charconv>

namespace brindle {

namespace {

std::int64_t limit_in(const http::Request& request) {
    auto limit = request.query_value("limit");
    if (!limit)
        return 50;
    long long value = 0;
    auto [end, error] = std::from_chars(limit->data(), limit->data() + limit->size(), value);
    if (error != std::errc() || end != limit->data() + limit->size() || value < 1)
        throw Failure("The number of expenses to show must be a whole number above 0.");
    return value;
}

// The form's view with the receipt limit, so that the page refuses a larger file without sending it
// (the route refuses it as well, from the request's headers).
Json with_receipt_limit(Json view) {
    view["receiptLimit"] =
        Json{{"bytes", largest_receipt_bytes}, {"message", std::string(receipt_file_too_large_message)}};
    return view;
}

} // namespace

// GET    /api/expenses                           the expenses home
// GET    /api/expenses/history?from=&to=&category=&limit=   the history, filtered and paged
// GET    /api/expenses/new                       the form for a new expense (each form carries the
//                                                receipt file limit: {"bytes","message"})
// POST   /api/expenses/receipt                   the picked image file as the body (at most 25 MB) ->
//                                                {"dataUrl","width","height"}; 400 when it cannot be decoded
// GET    /api/expenses/{id}                      the form of an expense; 404 when missing
// POST   /api/expenses                           the form -> {"id"}; 400 "invalid" with the first failed check
// PUT    /api/expenses/{id}                      the same for an expense; 404 when missing
// POST   /api/expenses/{id}/delete-check         {"date"} -> {} when the expense may go, else 400 with why
// DELETE /api/expenses/{id}                      {"date"} -> {}; the same checks, then the expense is gone
void add_expense_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/expenses", [&context](const http::Request&) {
        Store& store = context.stores.store();
        return expenses_home_view(store, store.clock().now());
    });

    routes.json("GET", "/api/expenses/history", [&context](const http::Request& request) {
        ExpenseHistoryFilters filters;
        filters.from = request.query_value("from").value_or("");
        filters.to = request.query_value("to").value_or("");
        filters.category = request.query_value("category").value_or("");
        filters.limit = limit_in(request);
        return expense_history_view(context.stores.store(), filters);
    });

    routes.json("GET", "/api/expenses/new", [&context](const http::Request&) {
        return with_receipt_limit(new_expense_view(context.stores.store()));
    });

    // The file is decoded here, not in the page, so every receipt is made by one pipeline.
    routes.upload("/api/expenses/receipt", largest_receipt_bytes,
                  std::string(receipt_file_too_large_message));
    routes.json("POST", "/api/expenses/receipt", [&context](const http::Request& request) {
        if (!context.make_receipt_image)
            throw Failure(std::string(receipt_unreadable_message), FailureKind::invalid);
        ReceiptImage receipt = context.make_receipt_image(file_bytes(request.body_file));
        return Json{
            {"dataUrl", std::move(receipt.data_url)}, {"width", receipt.width}, {"height", receipt.height}};
    });

    routes.json("GET", "/api/expenses/([^/]+)", [&context](const http::Request& request) {
        auto view = expense_view(context.stores.store(), request.captures.at(0));
        if (!view)
            throw Failure("There is no such expense.", FailureKind::not_found);
        return with_receipt_limit(std::move(*view));
    });

    routes.json("POST", "/api/expenses", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        ExpenseForm form = expense_form_from_json(request_json(request));
        return Json{{"id", save_expense(context.stores.store(), "", form)}};
    });

    routes.json("PUT", "/api/expenses/([^/]+)", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        ExpenseForm form = expense_form_from_json(request_json(request));
        return Json{{"id", save_expense(context.stores.store(), request.captures.at(0), form)}};
    });

    routes.json("POST", "/api/expenses/([^/]+)/delete-check", [&context](const http::Request& request) {
        delete_expense(context.stores.store(), request.captures.at(0), text_in(request_json(request), "date"),
                       ExpenseDeletion::check_only);
        return Json::object();
    });

    routes.json("DELETE", "/api/expenses/([^/]+)", [&context](const http::Request& request) {
        check_editor_lease(context, request);
        delete_expense(context.stores.store(), request.captures.at(0), text_in(request_json(request), "date"),
                       ExpenseDeletion::remove);
        return Json::object();
    });
}

} // namespace brindle
