#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The only place that knows the HTTP library; the rest of the server sees these plain types.
namespace brindle::http {

struct Request {
    std::string method;
    std::string path; // percent-decoded, valid UTF-8
    std::string body;
    std::multimap<std::string, std::string> query; // decoded, valid UTF-8
    std::vector<std::string> captures;             // the groups of the route pattern
    std::vector<std::pair<std::string, std::string>> headers;
    // For a route declared with Server::upload: the file its body was written to (private to the user;
    // `body` stays empty). It is removed once the handler has answered, unless the handler moved it
    // away (renamed it). Empty for every other request.
    std::filesystem::path body_file;

    // An empty text when the header is absent; names compare without regard to case.
    std::string header(std::string_view name) const;
    std::optional<std::string> query_value(const std::string& name) const;
    std::optional<std::string> cookie(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // A body too large to hold at once (a download): when set it replaces `body`. Called on a worker
    // thread, one call at a time, each answering the next piece, or nothing once the body is complete.
    // A throw ends the answer short, so that the peer sees it incomplete rather than a truncated file.
    std::function<std::optional<std::string>()> body_source = nullptr;
};

using Handler = std::function<Response(const Request&)>;

// A long-lived answer (server-sent events). The connection sends `opening` at once, then calls `pull`
// on its own thread each time it was woken and may write: `pull` answers the text to send now (empty
// for nothing) or nothing to end the stream. When nothing was sent for `heartbeat_interval` the
// connection sends `heartbeat`. `done` runs once when the stream ends, however it ends (the peer went
// away, pull ended it, the server stopped).
struct Stream {
    std::string content_type;
    std::string opening;
    std::string heartbeat;
    std::chrono::milliseconds heartbeat_interval{15000};
    std::function<std::optional<std::string>()> pull;
    std::function<void()> done;
};
// Wakes a stream's connection so that it pulls; callable from any thread, never blocks.
using Wake = std::function<void()>;
using StreamHandler = std::function<Stream(const Request&, Wake wake)>;

// Answers a request before any route when it returns a response (refusals, the token exchange). It
// sees the request before its body is read, so a refused request costs no more than its headers.
using Guard = std::function<std::optional<Response>(const Request&)>;

// The answer the server gives on its own (unreadable request, no route, too large, an internal fault).
using ErrorResponder = std::function<Response(int status)>;

struct Limits {
    std::size_t body_bytes = 16 * 1024 * 1024;
    std::size_t header_bytes = 16 * 1024;
    // Time for a whole request head, from the moment the connection waits for it (keep-alive idle
    // time included).
    std::chrono::milliseconds header_time{5000};
    std::chrono::milliseconds body_time{30000};
    // An upload's body may take as long as it needs; the connection is closed when none of it arrives
    // for this long.
    std::chrono::milliseconds upload_stall{30000};
    std::chrono::milliseconds write_time{30000};
    // Open connections, event streams included (lowered to what the process's descriptor limit allows,
    // less a reserve for the store's files). When it is reached a new connection takes the place of
    // the one that has waited longest for its client (for a request, or the rest of one), failing
    // that of the oldest event stream: idle sockets can never keep an ordinary request out.
    std::size_t connections = 1024;
};

class Server {
  public:
    explicit Server(Limits limits = {});
    ~Server();

    // `pattern` is a regular expression over the whole path. Routes are tried in the order added.
    void route(std::string_view method, const std::string& pattern, Handler handler);
    void stream(const std::string& pattern, StreamHandler handler);
    void guard(Guard guard);
    // Bodies of requests whose path matches `pattern` may hold up to `bytes` instead of the server's
    // limit; a larger one is answered with `too_large`, from its headers when they declare its length.
    void body_limit(const std::string& pattern, std::size_t bytes, Response too_large);
    // Bodies of requests whose path matches `pattern` are written, as they arrive, to a new private file
    // in `directory` (Request::body_file), never held in memory; the limit is kept as body_limit keeps
    // it, and a body refused part-way, or cut short, leaves no file behind. Files left in `directory` by
    // a process that ended while receiving one are removed here.
    void upload(const std::string& pattern, std::filesystem::path directory, std::size_t bytes,
                Response too_large);
    void errors(ErrorResponder responder);
    // Added to every answer (security headers).
    void default_header(std::string name, std::string value);

    // Binds to `host` on `port` (0 lets the system choose); answers the port. Throws on failure.
    int bind(const std::string& host, int port);
    // Serves until stop() is called, from any thread, before or after run() began.
    void run();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace brindle::http
