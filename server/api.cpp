#include "server/api.h"

#include "core/base/log.h"
#include "server/access_guard.h"
#include "server/json_reader.h"

namespace brindle {

void RouteTable::json(std::string_view method, const std::string& pattern, JsonHandler handler) {
    std::string name = std::string(method) + " " + pattern;
    m_server.route(method, pattern, [handler = std::move(handler), name](const http::Request& request) {
        try {
            http::Response response;
            response.body = handler(request).dump(-1, ' ', false, Json::error_handler_t::replace);
            response.headers.emplace_back("Cache-Control", "no-store");
            return response;
        } catch (const StoreUnavailable& failure) {
            return error_response(503, "store_unavailable", failure.what());
        } catch (const NotFound& failure) {
            return error_response(404, "not_found", failure.what());
        } catch (const Invalid& failure) {
            return error_response(400, "invalid", failure.what());
        } catch (const Failure& failure) {
            return error_response(400, "failed", failure.what());
        } catch (const std::exception& error) {
            log_line("Request " + name + " failed: " + error.what());
        } catch (...) {
            log_line("Request " + name + " failed");
        }
        return error_response(500, "internal", "Something went wrong. Please try again.");
    });
}

Json request_json(const http::Request& request) {
    // Real requests nest a few levels; the bound keeps a hostile body from costing more.
    constexpr std::size_t deepest = 64;
    if (request.body.empty())
        return Json::object();
    auto json = read_json(request.body, deepest);
    if (!json)
        throw Invalid("The request could not be read.");
    return std::move(*json);
}

} // namespace brindle
