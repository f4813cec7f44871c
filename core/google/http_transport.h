#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds timeout{30'000};
    std::chrono::milliseconds connect_timeout{10'000};
};

struct HttpResponse {
    long status = 0;
    std::string body;
    bool ok() const { return status >= 200 && status <= 299; }
};

// Outgoing HTTP(S). An answer of any status is a response; a request that gets no answer (no network,
// refused, dropped, timed out) throws a Failure with unreachable_message.
class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

inline constexpr const char* unreachable_message =
    "Could not reach Google. Check your internet connection and try again.";

// The transport over libcurl.
class CurlTransport final : public HttpTransport {
  public:
    CurlTransport();
    HttpResponse send(const HttpRequest& request) override;
};

// `value` percent-encoded for an application/x-www-form-urlencoded body or query (space as "+").
std::string form_encode(std::string_view value);
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);
// The decoded value of `name` in a query string (the part after "?", or a whole URL); nothing when
// the parameter is absent.
std::optional<std::string> query_parameter(std::string_view url, std::string_view name);

} // namespace brindle
