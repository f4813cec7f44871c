#include "server/http/http_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <httplib.h>
#include <stdexcept>
#include <thread>

namespace brindle::http {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

Request convert(const httplib::Request& in) {
    Request out;
    out.method = in.method;
    out.path = in.path;
    out.body = in.body;
    for (const auto& [name, value] : in.params)
        out.query.emplace(name, value);
    for (std::size_t i = 1; i < in.matches.size(); ++i)
        out.captures.push_back(in.matches[i].str());
    for (const auto& [name, value] : in.headers)
        out.headers.emplace_back(name, value);
    return out;
}

void apply(const Response& in, httplib::Response& out) {
    out.status = in.status;
    for (const auto& [name, value] : in.headers)
        out.set_header(name, value);
    out.set_content(in.body, in.content_type);
}

} // namespace

std::string Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (same_name(key, name))
            return value;
    return {};
}

std::optional<std::string> Request::query_value(const std::string& name) const {
    auto found = query.find(name);
    if (found == query.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> Request::cookie(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (!same_name(key, "Cookie"))
            continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            std::size_t end = rest.find(';');
            std::string_view pair = rest.substr(0, end);
            while (!pair.empty() && pair.front() == ' ')
                pair.remove_prefix(1);
            std::size_t equals = pair.find('=');
            if (equals != std::string_view::npos && pair.substr(0, equals) == name)
                return std::string(pair.substr(equals + 1));
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    return std::nullopt;
}

struct Server::Impl {
    httplib::Server server;
    std::atomic<bool> started = false;
    std::atomic<bool> stop_requested = false;
    std::atomic<bool> finished = false;
};

Server::Server() : m_impl(std::make_unique<Impl>()) {
    // Event streams hold a worker each; the pool is large enough that they never starve requests.
    m_impl->server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    m_impl->server.set_keep_alive_max_count(1000);
    m_impl->server.set_payload_max_length(512 * 1024 * 1024);
}

Server::~Server() = default;

void Server::route(std::string_view method, const std::string& pattern, Handler handler) {
    auto adapter = [handler = std::move(handler)](const httplib::Request& in, httplib::Response& out) {
        apply(handler(convert(in)), out);
    };
    auto& server = m_impl->server;
    if (method == "GET")
        server.Get(pattern, adapter);
    else if (method == "POST")
        server.Post(pattern, adapter);
    else if (method == "PUT")
        server.Put(pattern, adapter);
    else if (method == "PATCH")
        server.Patch(pattern, adapter);
    else if (method == "DELETE")
        server.Delete(pattern, adapter);
    else
        throw std::logic_error("unsupported method " + std::string(method));
}

void Server::stream(const std::string& pattern, StreamHandler handler) {
    m_impl->server.Get(pattern,
                       [handler = std::move(handler)](const httplib::Request& in, httplib::Response& out) {
                           auto stream = std::make_shared<Stream>(handler(convert(in)));
                           out.set_header("Cache-Control", "no-store");
                           out.set_chunked_content_provider(
                               stream->content_type,
                               [stream](std::size_t, httplib::DataSink& sink) {
                                   return stream->next([&sink](std::string_view chunk) {
                                       return sink.write(chunk.data(), chunk.size());
                                   });
                               },
                               [stream](bool) {
                                   if (stream->done)
                                       stream->done();
                               });
                       });
}

void Server::guard(Guard guard) {
    m_impl->server.set_pre_routing_handler(
        [guard = std::move(guard)](const httplib::Request& in, httplib::Response& out) {
            auto answer = guard(convert(in));
            if (!answer)
                return httplib::Server::HandlerResponse::Unhandled;
            apply(*answer, out);
            return httplib::Server::HandlerResponse::Handled;
        });
}

int Server::bind(const std::string& host, int port) {
    auto& server = m_impl->server;
    if (port == 0) {
        int chosen = server.bind_to_any_port(host);
        if (chosen <= 0)
            throw std::runtime_error("could not listen on " + host);
        return chosen;
    }
    if (!server.bind_to_port(host, port))
        throw std::runtime_error("could not listen on " + host + ":" + std::to_string(port));
    return port;
}

// The HTTP library ignores a stop that comes before it runs, so a stop is remembered: run() returns
// at once when one came first, and stop() waits for a run that has begun to be listening.
void Server::run() {
    m_impl->started = true;
    if (!m_impl->stop_requested)
        m_impl->server.listen_after_bind();
    m_impl->finished = true;
}

void Server::stop() {
    m_impl->stop_requested = true;
    if (!m_impl->started)
        return;
    while (!m_impl->server.is_running() && !m_impl->finished)
        std::this_thread::yield();
    m_impl->server.stop();
}

} // namespace brindle::http
