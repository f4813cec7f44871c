#pragma once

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
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> query;
    std::vector<std::string> captures; // the groups of the route pattern
    std::vector<std::pair<std::string, std::string>> headers;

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
};

using Handler = std::function<Response(const Request&)>;

// A long-lived answer: `next` is called again and again and writes what it has (or waits a while
// and writes a heartbeat); it answers false to end the stream. `done` runs once at the end.
struct Stream {
    std::string content_type;
    std::function<bool(const std::function<bool(std::string_view)>& write)> next;
    std::function<void()> done;
};
using StreamHandler = std::function<Stream(const Request&)>;

// Answers a request before any route when it returns a response (refusals, the token exchange).
using Guard = std::function<std::optional<Response>(const Request&)>;

class Server {
  public:
    Server();
    ~Server();

    // `pattern` is a regular expression over the whole path.
    void route(std::string_view method, const std::string& pattern, Handler handler);
    void stream(const std::string& pattern, StreamHandler handler);
    void guard(Guard guard);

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
