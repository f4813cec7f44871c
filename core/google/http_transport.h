#pragma once

#include "core/base/failure.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

// A body kept in a file: its first `size` bytes are sent.
struct HttpFileBody {
    std::filesystem::path path;
    std::int64_t size = 0;
};

// Fills up to `capacity` bytes at `data` with the next part of a body and answers how many; 0 ends it.
using HttpBodyProducer = std::function<std::size_t(char* data, std::size_t capacity)>;
// Takes the next part of an answer's body.
using HttpBodyConsumer = std::function<void(std::string_view part)>;

// How far a request has gone. A total is 0 while it is not known.
struct HttpProgress {
    std::int64_t sent = 0;
    std::int64_t send_total = 0;
    std::int64_t received = 0;
    std::int64_t receive_total = 0;
    bool operator==(const HttpProgress&) const = default;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;

    // The body: `body` for small ones; a large one comes from a file or a producer instead.
    std::string body;
    std::optional<HttpFileBody> body_file;
    HttpBodyProducer body_producer;
    std::int64_t body_size = -1; // what the producer gives; -1 when not known (sent chunked)

    // Where a 2xx answer's body goes: the response's `body` unless a file (created or emptied, private
    // to the user; on a failure it holds what arrived) or a consumer is given. The body of any other
    // answer, an error text, stays in `body` (its first 64 KiB).
    std::optional<std::filesystem::path> answer_file;
    HttpBodyConsumer answer_consumer;

    // Called as bytes go and come, on the sending thread.
    std::function<void(const HttpProgress&)> progress;
    // Polled while the request runs (about once a second when nothing moves); true ends it.
    std::function<bool()> cancelled;

    // No byte either way for this long ends the request as unanswered.
    std::chrono::seconds stall_timeout{30};
    std::chrono::milliseconds connect_timeout{10'000};
    // The longest the whole request may take, for short requests that must not wait; none by default.
    std::optional<std::chrono::milliseconds> timeout;
};

struct HttpResponse {
    long status = 0;
    std::string body; // empty when a 2xx answer went to the request's file or consumer
    std::vector<std::pair<std::string, std::string>> headers; // of the final answer, as received

    bool ok() const { return status >= 200 && status <= 299; }
    // The first header of that name, whatever its case.
    std::optional<std::string> header(std::string_view name) const;
};

inline constexpr const char* unreachable_message =
    "Could not reach Google. Check your internet connection and try again.";
inline constexpr const char* cancelled_message = "The transfer was cancelled.";

// What a cancelled request throws (kind failed).
class TransferCancelled final : public Failure {
  public:
    TransferCancelled() : Failure(cancelled_message) {}
};

// Outgoing HTTP(S). An answer of any status is a response. A request that gets no answer (name not
// found, refused, dropped, stalled, no connection in time) throws Failure(unreachable_message,
// FailureKind::offline); a cancelled one TransferCancelled. A failure thrown by a producer, consumer
// or progress callback ends the request and comes out as it was thrown.
class HttpTransport {
  public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

// The transport over libcurl. Memory stays flat whatever the size of a streamed body.
class CurlTransport final : public HttpTransport {
  public:
    CurlTransport();
    HttpResponse send(const HttpRequest& request) override;
};

// The failure for an answer that is not 2xx: "`operation` failed: STATUS", kind refused_by_service.
Failure refused(std::string_view operation, const HttpResponse& response);

// `value` percent-encoded for an application/x-www-form-urlencoded body or query (space as "+").
std::string form_encode(std::string_view value);
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);
// The decoded value of `name` in a query string (the part after "?", or a whole URL); nothing when
// the parameter is absent.
std::optional<std::string> query_parameter(std::string_view url, std::string_view name);

} // namespace brindle
