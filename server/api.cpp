/*
 * Registers handlers as routes on the HTTP server and turns what they return or throw into an
 * answer. json() and response() wrap the handler in a try block that ends in failed_request(),
 * while job() and download() build on response() and so share its handling. A handler can
 * therefore report an expected problem by throwing a Failure, whose kind error_answer() maps to a
 * status and a code. The free functions at the end help handlers to check the editor's lease and
 * to read and write JSON.
 */
#include "server/api.h"

#include "core/base/log.h"
#include "core/store/sqlite.h"
#include "core/sync/edit_lease.h"
#include "server/access_guard.h"
#include "server/downloads.h"
#include "server/job_events.h"
#include "server/json_reader.h"
#include "server/store_host.h"

namespace brindle {

namespace {

// The answer to a request whose handler threw, called in its catch block: a Failure as its kind says,
// a store write that found the disk full as such (the transaction rolled back, so nothing changed), and
// anything else logged and answered in general words.
http::Response failed_request(const std::string& name) {
    try {
        // Throws the current exception again so that its type can be sorted out here. With no
        // exception being handled, this would end the program.
        throw;
    } catch (const Failure& failure) {
        RouteTable::ErrorAnswer answer = RouteTable::error_answer(failure.kind());
        // A Failure's text goes to the client as it stands, so it must be written for the user.
        // The texts of other exceptions go only to the log.
        return error_response(answer.status, std::string(answer.code), failure.what());
    } catch (const sqlite::Error& error) {
        log_line("Request " + name + " failed: " + error.what());
        // Any other database error leaves the try block and gets the general 500 below.
        if (error.disk_full()) {
            RouteTable::ErrorAnswer answer = RouteTable::error_answer(FailureKind::disk_full);
            return error_response(answer.status, std::string(answer.code), std::string(disk_full_message));
        }
    } catch (const std::exception& error) {
        log_line("Request " + name + " failed: " + error.what());
    } catch (...) {
        log_line("Request " + name + " failed");
    }
    return error_response(500, "internal", "Something went wrong. Please try again.");
}

} // namespace

void RouteTable::json(std::string_view method, const std::string& pattern, JsonHandler handler) {
    std::string name = std::string(method) + " " + pattern;
    m_server.route(method, pattern, [handler = std::move(handler), name](const http::Request& request) {
        try {
            http::Response response;
            // The handler runs and its result is turned into text inside the try, so a failure in
            // either step is answered too.
            response.body = answer_text(handler(request));
            response.headers.emplace_back("Cache-Control", "no-store");
            return response;
        } catch (...) {
            return failed_request(name);
        }
    });
}

// Sends the handler's response unchanged: unlike json(), it adds no Cache-Control, so a handler
// that needs one sets it.
void RouteTable::response(std::string_view method, const std::string& pattern, ResponseHandler handler) {
    std::string name = std::string(method) + " " + pattern;
    m_server.route(method, pattern, [handler = std::move(handler), name](const http::Request& request) {
        try {
            return handler(request);
        } catch (...) {
            return failed_request(name);
        }
    });
}

void RouteTable::job(std::string_view method, const std::string& pattern, JobHandler handler) {
    response(method, pattern, [handler = std::move(handler)](const http::Request& request) {
        JobState state = handler(request);
        http::Response answer;
        // 202 means accepted but not necessarily finished; the body gives the job's state as the
        // handler returned it.
        answer.status = 202;
        answer.body = answer_text(Json{{"job", job_state_json(state)}});
        answer.headers.emplace_back("Cache-Control", "no-store");
        return answer;
    });
}

void RouteTable::download(std::string_view method, const std::string& pattern, DownloadHandler handler) {
    response(method, pattern, [handler = std::move(handler)](const http::Request& request) {
        Download file = handler(request);
        http::Response answer = attachment(file.name, std::move(file.content_type));
        answer.body = std::move(file.body);
        return answer;
    });
}

void RouteTable::body_limit(const std::string& pattern, std::size_t bytes, const std::string& message) {
    // The 413 answer is built once, at registration, so its message cannot depend on the request.
    m_server.body_limit(pattern, bytes, error_response(413, "too_large", message));
}

void RouteTable::upload(const std::string& pattern, std::size_t bytes, const std::string& message) {
    m_server.upload(pattern, m_upload_directory, bytes, error_response(413, "too_large", message));
}

// There is no default label, so a compiler can warn when a new kind has no case. Two kinds share
// 503, and only the code tells "store_unavailable" from "offline".
RouteTable::ErrorAnswer RouteTable::error_answer(FailureKind kind) {
    switch (kind) {
    case FailureKind::invalid:
        return {400, "invalid"};
    case FailureKind::not_found:
        return {404, "not_found"};
    case FailureKind::lease_refused:
        return {409, "lease_refused"};
    case FailureKind::unavailable:
        return {503, "store_unavailable"}; // the page offers to try again
    case FailureKind::offline:
        return {503, "offline"};
    case FailureKind::refused_by_service:
        return {502, "refused_by_service"};
    case FailureKind::disk_full:
        return {507, "disk_full"};
    case FailureKind::failed:
        break;
    }
    return {400, "failed"};
}

void check_editor_lease(ApiContext& context, const http::Request& request) {
    context.lease.check(context.stores.store(), request.header("X-Brindle-Lease"));
}

std::string answer_text(const Json& value) {
    // Writes one line without indentation and leaves non-ASCII characters as they are. Bytes that
    // are not valid UTF-8 become the replacement character, where the default setting would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json request_json(const http::Request& request) {
    // Real requests nest a few levels; the bound keeps a hostile body from costing more.
    constexpr std::size_t deepest = 64;
    // An empty body counts as {}, so a request without parameters needs no special case in its
    // handler.
    if (request.body.empty())
        return Json::object();
    auto json = read_json(request.body, deepest);
    // Thrown inside a handler, this becomes a 400 with the code "invalid".
    if (!json)
        throw Failure("The request could not be read.", FailureKind::invalid);
    return std::move(*json);
}

// A body that is no object, a missing member and a member of another type all give an empty text:
// {"name": 5} reads like {"name": ""}. A caller that must tell them apart has to look at the body
// itself.
std::string text_in(const Json& body, std::string_view name) {
    if (!body.is_object())
        return {};
    auto member = body.find(name);
    if (member == body.end() || !member->is_string())
        return {};
    return member->get<std::string>();
}

} // namespace brindle
