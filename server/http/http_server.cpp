/*
 * Accepts HTTP connections and answers them through registered routes, with one network thread
 * that owns each connection's state and a small worker pool that runs the handlers. A request
 * passes from reading the head to the guard, the body limit, the body (in memory or in a file) and
 * route matching; the worker then posts its response back to the network thread, which writes it
 * and reads the next request or closes. Event streams leave this cycle at route matching and stay
 * on the network thread, woken through a shared poster. Connections register in shared lists so
 * that, when the server is full, the one waiting longest can be closed for a newcomer. Routes,
 * limits, guard and default headers are read without a lock, so they must be set before the server
 * runs, and the address must be bound first.
 */
#include "server/http/http_server.h"

#include "core/base/text.h"
#include "core/base/uuid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

// One thread does all the network work without blocking: an idle connection, a slow client or an
// open event stream costs a socket and a little memory, never a thread. Route handlers run on a
// small pool, so the slowest of them delays only itself, and every ordinary request finds a worker.
namespace brindle::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Workers run route handlers and pull the pieces of streamed bodies. Up to four of these run at
// the same time, so state that handlers share needs its own locking; further work queues until a
// worker is free.
constexpr std::size_t worker_count = 4;
// Descriptors kept back from connections: the store, its journals and read connections, the data
// directory's lock, the preferences being written.
constexpr std::size_t reserved_descriptors = 64;
// Checked on the raw target, before percent-decoding; a longer one makes read_target() fail and is
// answered 400.
constexpr std::size_t longest_target = 8 * 1024;

// Header names compare without regard to case. The casts matter: std::tolower is undefined for a
// negative char, which a byte of 0x80 or more can be.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Well-formed UTF-8 without NUL: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_clean_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0)
            return false;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        // `length` is the whole sequence in bytes, `code` collects the payload bits, and `least`
        // is the smallest code point that needs this length. Bytes E2 82 AC start with code 2,
        // then become 0x82 and 0x20AC, which is at least 0x800 and so accepted.
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((byte & 0xE0) == 0xC0) {
            length = 2, code = byte & 0x1F, least = 0x80;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3, code = byte & 0x0F, least = 0x800;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4, code = byte & 0x07, least = 0x10000;
        } else {
            // A continuation byte (0x80 to 0xBF) cannot start a sequence, nor can 0xF8 and above.
            return false;
        }
        // Checked before the inner loop, which would otherwise read past the end of a text cut in
        // the middle of a sequence.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // `code < least` catches overlong forms: C0 AF carries only 0x2F, below 0x80, so a slash
        // cannot be spelled in two bytes.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Percent-decoded text; nothing for a broken escape or a result that is not clean UTF-8.
std::optional<std::string> decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must exist: for "%41" i is 0 and i + 2 is 2, inside the size of 3, while
            // "%4" is refused.
            if (i + 2 >= text.size())
                return std::nullopt;
            int high = hex_digit_value(text[i + 1]);
            int low = hex_digit_value(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out += ' ';
        } else {
            out += c;
        }
    }
    // Checked after decoding, since escapes can produce bytes the raw text did not show: "%00"
    // gives a NUL and "%FF" a byte that is not UTF-8.
    if (!is_clean_text(out))
        return std::nullopt;
    return out;
}

// Splits the request target into the decoded path and query; false when either cannot be read.
bool read_target(std::string_view target, Request& request) {
    if (target.empty() || target.front() != '/' || target.size() > longest_target)
        return false;
    // The split comes before decoding, so an escaped "%3F" stays part of the path instead of
    // starting the query. A plus sign is kept in the path and means a space only in the query.
    std::size_t mark = target.find('?');
    auto path = decode(target.substr(0, mark), false);
    if (!path)
        return false;
    request.path = std::move(*path);
    if (mark == std::string_view::npos)
        return true;
    std::string_view rest = target.substr(mark + 1);
    // Names and values are separated first and decoded afterwards, so an escaped '&' or '=' stays
    // inside its value. "a=1&&b" gives a with "1" and b with an empty value; the empty pair in the
    // middle is skipped.
    while (!rest.empty()) {
        std::size_t end = rest.find('&');
        std::string_view pair = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (pair.empty())
            continue;
        std::size_t equals = pair.find('=');
        auto name = decode(pair.substr(0, equals), true);
        auto value =
            decode(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), true);
        if (!name || !value)
            return false;
        request.query.emplace(std::move(*name), std::move(*value));
    }
    return true;
}

// The peer went away or ran out of time: there is no one to answer.
bool is_disconnect(const beast::error_code& error) {
    // Parse errors belong to Beast's HTTP category and fall through to a 400 answer, apart from
    // the two here that mean the input ended. operation_aborted also arrives when close() cancels
    // a pending operation.
    return error == bhttp::error::end_of_stream || error == bhttp::error::partial_message ||
           error == beast::error::timeout || error == asio::error::operation_aborted ||
           error.category() == asio::error::get_system_category() ||
           error.category() == asio::error::get_misc_category();
}

// Exactly one of `handler` and `stream` is set: route() fills the first and stream() the second,
// and dispatch() tells them apart by testing `stream`.
struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
    StreamHandler stream;
};

// Lets other threads hand work to the network thread for as long as the server exists.
struct Poster {
    // Held while posting, so that ~Core() cannot clear `io` and destroy the context between the
    // test and the post. asio::post never runs the work inline, so the work does not run under
    // this lock.
    std::mutex mutex;
    // Null once the server is being destroyed; work posted after that is dropped. Users hold the
    // Poster by shared_ptr, so it may outlive the server.
    asio::io_context* io = nullptr;

    template <typename Work> void post(Work work) {
        std::lock_guard lock(mutex);
        if (io)
            asio::post(*io, std::move(work));
    }
};

// Server::upload() recognises leftover files by this prefix and suffix, so both must match what
// create() builds.
constexpr std::string_view upload_prefix = "upload-";
constexpr std::string_view upload_suffix = ".part";

// The file an upload's body goes to: made private (0600) under a random name no other file has, and
// removed when this goes. A handler that renamed it keeps it: the random name is not reused.
class UploadFile {
  public:
    static std::unique_ptr<UploadFile> create(const std::filesystem::path& directory) {
        auto path = directory / (std::string(upload_prefix) + random_hex(16) + std::string(upload_suffix));
        // O_EXCL makes the open fail if the name exists, a symbolic link included, so the body
        // never lands in another file. O_CLOEXEC keeps the descriptor out of programs the process
        // starts.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return nullptr;
        // make_unique cannot reach the private constructor, hence the plain new.
        return std::unique_ptr<UploadFile>(new UploadFile(std::move(path), fd));
    }
    // A copy would close the same descriptor and remove the same file a second time.
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;
    ~UploadFile() {
        close();
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }

    const std::filesystem::path& path() const { return m_path; }
    int fd() const { return m_fd; }
    // May be called again: -1 marks the descriptor as closed, so the destructor does not close a
    // number the system has since given to something else.
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

  private:
    UploadFile(std::filesystem::path path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    std::filesystem::path m_path;
    int m_fd = -1;
};

// A body the parser writes to an open file a buffer at a time, as the bytes arrive.
struct FileBody {
    struct value_type {
        // Borrowed from the UploadFile, which closes it; the file must stay open for as long as
        // the parser can still write.
        int fd = -1;
        bool write_failed = false; // the disk refused the bytes (full, say): not the peer's fault
    };

    class reader {
      public:
        template <bool is_request, class Fields>
        reader(bhttp::header<is_request, Fields>&, value_type& body) : m_body(body) {}

        void init(const boost::optional<std::uint64_t>&, beast::error_code& error) { error = {}; }

        // Called by the parser for each run of body bytes. One write() may accept fewer bytes than
        // offered, so the inner loop advances until the buffer is used up: of 4096 bytes with 1000
        // written, the next call offers the remaining 3096.
        template <class Buffers> std::size_t put(const Buffers& buffers, beast::error_code& error) {
            error = {};
            std::size_t taken = 0;
            for (auto at = asio::buffer_sequence_begin(buffers); at != asio::buffer_sequence_end(buffers);
                 ++at) {
                asio::const_buffer buffer = *at;
                const char* bytes = static_cast<const char*>(buffer.data());
                std::size_t left = buffer.size();
                while (left > 0) {
                    ssize_t written = ::write(m_body.fd, bytes, left);
                    // A signal interrupted the call before anything was written, so the same bytes
                    // are tried again.
                    if (written < 0 && errno == EINTR)
                        continue;
                    if (written <= 0) {
                        // Set beside the error so that on_upload_read() can answer 500 for a local
                        // failure rather than 400.
                        m_body.write_failed = true;
                        error = std::make_error_code(std::errc::io_error);
                        return taken;
                    }
                    bytes += written;
                    left -= static_cast<std::size_t>(written);
                    taken += static_cast<std::size_t>(written);
                }
            }
            return taken;
        }

        void finish(beast::error_code& error) { error = {}; }

      private:
        value_type& m_body;
    };
};

} // namespace

// Returns the first header of that name, in any letter case. A missing header and an empty one
// both give an empty string.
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

// Looks through each Cookie header in turn and returns the first match. Unlike header names,
// cookie names compare exactly, and the value comes back as sent, without percent-decoding. In
// "a=1; b=2" the second pair is " b=2", whose leading space is removed before the name is
// compared.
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
            // A pair without '=' has no name to compare and is passed over.
            if (equals != std::string_view::npos && pair.substr(0, equals) == name)
                return std::string(pair.substr(equals + 1));
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    return std::nullopt;
}

namespace {

// A CR or LF in a header would end it and start another (or the body): header injection.
bool safe_header_value(std::string_view text) {
    // The length is given explicitly because a view built from the bare literal would end at the
    // NUL and leave it out of the search.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool safe_header_name(std::string_view name) {
    // A colon would end the name early and turn the rest of it into the value.
    return !name.empty() && safe_header_value(name) && name.find_first_of(": \t") == std::string_view::npos;
}

// The last line of defence whatever a handler put in its answer: a header that could split the head
// is left out, never sent cut or mended.
void drop_unsafe_headers(Response& response) {
    // The content type is a separate field, so it is replaced instead of left out: the answer
    // still carries one.
    if (!safe_header_value(response.content_type))
        response.content_type = "application/octet-stream";
    std::erase_if(response.headers, [](const auto& header) {
        return !safe_header_name(header.first) || !safe_header_value(header.second);
    });
}

class Connection;

// The state shared by the server's connections. Apart from the workers' reads of the
// configuration, the poster and the run flag, it belongs to the thread inside run(), so its lists
// and counters need no lock.
struct Core {
    explicit Core(Limits chosen) : limits(chosen) { poster->io = &io; }

    // The order matters. Clearing the poster first stops workers and wake callbacks from reaching
    // the context; queued jobs are then abandoned, and join() waits for those running, which still
    // use this object. Only after that are the members destroyed.
    ~Core() {
        {
            std::lock_guard lock(poster->mutex);
            poster->io = nullptr;
        }
        io.stop();
        workers.stop();
        workers.join();
    }

    // Runs on the network thread, and also on a worker when a handler throws, so the registered
    // responder must cope with calls from several threads at once.
    Response error(int status) const {
        if (errors)
            return errors(status);
        return Response{status, "text/plain", "", {}};
    }

    void accept();
    // Closes a connection to make room for a new one; false when none can give way.
    bool make_room();
    void close_all();

    struct BodyLimit {
        std::regex pattern;
        std::size_t bytes;
        Response too_large;
        std::filesystem::path upload_directory; // empty: the body is held in memory
    };
    // The first registered pattern that matches the whole path wins, so a narrow pattern must be
    // registered before a broad one covering the same paths. The pointer leads into the vector,
    // which must not grow while requests are served.
    const BodyLimit* body_limit_for(const std::string& path) const {
        for (const auto& limit : body_limits)
            if (std::regex_match(path, limit.pattern))
                return &limit;
        return nullptr;
    }

    Limits limits;
    std::vector<BodyLimit> body_limits;
    std::vector<Route> routes;
    Guard guard;
    ErrorResponder errors;
    std::vector<std::pair<std::string, std::string>> default_headers;

    // Declared before the I/O objects: connections unregister themselves while those are destroyed.
    std::set<Connection*> connections;
    // Connections not yet closed, those waiting for their client (longest waiting first) and the event
    // streams (oldest first): the network thread's alone.
    std::size_t open_connections = 0;
    // Set by the Server constructor, where it is at least 1.
    std::size_t connection_cap = 0;
    std::list<Connection*> waiting;
    std::list<Connection*> streams;
    std::shared_ptr<Poster> poster = std::make_shared<Poster>();
    // The hint of 1 tells Asio that a single thread runs this context.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    // Delays the next accept after a failed one.
    asio::steady_timer accept_pause{io};
    asio::thread_pool workers{worker_count};

    // Guards `stop_requested`, so that a stop from another thread cannot slip between run()'s
    // check and its first accept.
    std::mutex run_mutex;
    bool stop_requested = false;
};

// One client socket and the requests it carries in turn. The usual cycle is read_header(),
// on_header(), read_body() or read_upload(), dispatch() and answer(), then read_header() again, or
// linger() when the connection is to close. Each pending socket operation or worker job holds a
// shared_ptr to the connection, so the object lives until the last of them completes. Members are
// used on the network thread, except while a worker runs a handler or pulls a piece; nothing else
// touches the request or body source then.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    Connection(Core& server, tcp::socket socket)
        : m_server(server), m_stream(std::move(socket)), m_heartbeat(m_server.io),
          m_write_deadline(m_server.io) {
        m_server.connections.insert(this);
        ++m_server.open_connections;
    }

    // Runs `done` for a stream that never went through end_stream(), such as one closed by
    // close_all() when the server stops. `m_ended` keeps it from being called twice.
    ~Connection() {
        release();
        m_server.connections.erase(this);
        if (m_events && !m_ended && m_events->done)
            m_events->done();
    }

    void start() { read_header(); }

    // Cancels whatever is pending; those operations complete with an error and drop their
    // references. Calling it again does no harm, and the object may outlive the call.
    void close() {
        release();
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.socket().close(ignored);
        m_heartbeat.cancel();
        m_write_deadline.cancel();
    }

    // Ends the connection (or its event stream) to make room for a new one.
    void give_way() {
        if (m_events)
            return end_stream();
        close();
    }

  private:
    // No longer counted against the cap, nor a candidate to give way.
    void release() {
        // Both close() and the destructor come here, but the count may drop only once. It drops at
        // close, not at destruction, so make_room() frees a place at once even while cancelled
        // operations still hold the object.
        if (m_released)
            return;
        m_released = true;
        --m_server.open_connections;
        stop_waiting();
        if (m_stream_place)
            m_server.streams.erase(*m_stream_place);
        m_stream_place.reset();
    }

    // From now until stop_waiting() only the client can move this connection on (its next request, the
    // rest of its body, its close): the longest waiting gives way first when the server is full.
    void wait_for_client() {
        stop_waiting();
        // A released connection must not be listed again: release() does its work only once, so
        // the destructor would leave a dangling pointer in the list.
        if (!m_released)
            m_waiting_place = m_server.waiting.insert(m_server.waiting.end(), this);
    }

    void stop_waiting() {
        if (m_waiting_place)
            m_server.waiting.erase(*m_waiting_place);
        m_waiting_place.reset();
    }

    // Starts each request with a fresh parser, since a Beast parser handles one message.
    // `m_buffer` is kept, because it may already hold the start of the next request. The deadline
    // also covers the idle time between requests on a kept connection.
    void read_header() {
        wait_for_client();
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_server.limits.header_bytes));
        // Each path's limit is checked once the path is known, before any of the body is read.
        m_parser->body_limit(boost::none);
        m_request = Request{};
        m_stream.expires_after(m_server.limits.header_time);
        bhttp::async_read_header(
            m_stream, m_buffer, *m_parser,
            [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_header(error); });
    }

    // Judges the request before reading its body. The guard comes first, so a refused request
    // creates no upload file; the path's limit comes next, and a route is matched only once the
    // body is complete.
    void on_header(beast::error_code error) {
        stop_waiting();
        if (error == bhttp::error::body_limit)
            return answer(m_server.error(413), false);
        if (error == bhttp::error::header_limit)
            return answer(m_server.error(431), false);
        if (error && is_disconnect(error))
            return close();
        if (error)
            return answer(m_server.error(400), false);

        auto& head = m_parser->get();
        m_head = head.method() == bhttp::verb::head;
        auto method = head.method_string();
        // HEAD is routed as GET, so handlers see a GET; `m_head` makes answer() leave the body
        // out.
        m_request.method = m_head ? "GET" : std::string(method.data(), method.size());
        for (const auto& field : head) {
            auto name = field.name_string();
            auto value = field.value();
            m_request.headers.emplace_back(std::string(name.data(), name.size()),
                                           std::string(value.data(), value.size()));
        }
        auto target = head.target();
        if (!read_target(std::string_view(target.data(), target.size()), m_request))
            return answer(m_server.error(400), false);

        // Saved now because an upload moves the parser away before dispatch() needs the answer.
        m_keep_alive = head.keep_alive();
        bool body_pending = !m_parser->is_done();
        if (m_server.guard) {
            std::optional<Response> refusal;
            try {
                // Runs on the network thread, so a slow guard holds up every connection. If it
                // throws, the request is refused with a 500 and goes no further.
                refusal = m_server.guard(m_request);
            } catch (...) {
                refusal = m_server.error(500);
            }
            // A refused request's body is never read, so the connection cannot carry another request.
            if (refusal)
                return answer(std::move(*refusal), !body_pending && head.keep_alive());
        }
        const auto* own_limit = m_server.body_limit_for(m_request.path);
        bool to_file = own_limit && !own_limit->upload_directory.empty();
        if (to_file) {
            m_upload = UploadFile::create(own_limit->upload_directory);
            if (!m_upload)
                return answer(m_server.error(500), false);
            m_request.body_file = m_upload->path();
        }
        if (!body_pending) {
            // An upload request without a body still gets its file, which is empty.
            if (m_upload)
                m_upload->close();
            return dispatch();
        }
        std::size_t body_bytes = own_limit ? own_limit->bytes : m_server.limits.body_bytes;
        m_too_large = own_limit ? own_limit->too_large : m_server.error(413);
        // A declared length over the limit is refused before any of the body is read. A chunked
        // body declares no length, so the parser's own limit below stops it once it has grown too
        // large.
        if (auto length = m_parser->content_length(); length && *length > body_bytes) {
            m_upload.reset();
            return answer(m_too_large, false);
        }
        m_parser->body_limit(body_bytes);
        if (m_upload) {
            // The head is read; the body goes to the file from its first byte.
            m_upload_parser.emplace(std::move(*m_parser));
            m_upload_parser->body_limit(body_bytes);
            m_upload_parser->get().body().fd = m_upload->fd();
        }
        // Such a client holds its body back until it is told to go on. The interim reply is sent
        // only after the checks above, so a refused body need not be sent at all.
        if (same_name(m_request.header("Expect"), "100-continue")) {
            // A member because the asynchronous write only refers to the text, which must last
            // until the write completes.
            m_continue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(m_stream, asio::buffer(m_continue),
                              [self = shared_from_this()](beast::error_code written, std::size_t) {
                                  if (written)
                                      return self->close();
                                  if (self->m_upload)
                                      return self->read_upload();
                                  self->read_body();
                              });
            return;
        }
        if (m_upload)
            return read_upload();
        read_body();
    }

    // A piece at a time, each with its own deadline: a large body over a slow link takes what it needs,
    // and only a peer that stops sending is cut off. Having sent, the connection is no longer the one
    // that has waited longest for its client.
    void read_upload() {
        // Each read puts the connection back at the end of the waiting list, so an upload that
        // makes progress is not the first to give way.
        wait_for_client();
        m_stream.expires_after(m_server.limits.upload_stall);
        bhttp::async_read_some(m_stream, m_buffer, *m_upload_parser,
                               [self = shared_from_this()](beast::error_code error, std::size_t) {
                                   self->on_upload_read(error);
                               });
    }

    void on_upload_read(beast::error_code error) {
        if (!error && !m_upload_parser->is_done())
            return read_upload();
        // Read before the parser that holds it is destroyed.
        bool write_failed = m_upload_parser->get().body().write_failed;
        m_upload_parser.reset();
        if (error || write_failed)
            m_upload.reset(); // the part received goes
        // Tested before the other errors: a failed disk write also stops the parser with an error,
        // which would otherwise be taken for the client's fault.
        if (write_failed)
            return answer(m_server.error(500), false);
        if (error == bhttp::error::body_limit)
            return answer(m_too_large, false);
        if (error && is_disconnect(error))
            return close();
        if (error)
            return answer(m_server.error(400), false);
        // The bytes are all written; the handler works with the path in `body_file`, not with this
        // descriptor.
        m_upload->close();
        dispatch();
    }

    // Holds the body in memory. Unlike an upload, the whole body shares one deadline, so a slow
    // sender is cut off even if it keeps sending.
    void read_body() {
        wait_for_client();
        m_stream.expires_after(m_server.limits.body_time);
        bhttp::async_read(m_stream, m_buffer, *m_parser,
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (error == bhttp::error::body_limit)
                                  return self->answer(self->m_too_large, false);
                              if (error && is_disconnect(error))
                                  return self->close();
                              if (error)
                                  return self->answer(self->m_server.error(400), false);
                              self->m_request.body = std::move(self->m_parser->get().body());
                              self->dispatch();
                          });
    }

    // The first registered route whose method and whole path match takes the request. Groups of
    // the pattern become `captures`: "/items/(\d+)" on "/items/42" yields "42".
    void dispatch() {
        stop_waiting();
        // No deadline applies while the handler works, and having left the waiting list the
        // connection cannot be closed to make room.
        m_stream.expires_never();
        bool keep_alive = m_keep_alive;
        for (const auto& route : m_server.routes) {
            if (route.method != m_request.method)
                continue;
            std::smatch match;
            if (!std::regex_match(m_request.path, match, route.pattern))
                continue;
            for (std::size_t i = 1; i < match.size(); ++i)
                m_request.captures.push_back(match[i].str());
            if (route.stream)
                return open_stream(route.stream);
            // The body's file, if any, goes once the handler is done with it.
            std::shared_ptr<UploadFile> upload = std::move(m_upload);
            // The job keeps a reference into `routes`, so no route may be added while the server
            // runs: growing the vector would move the element away.
            asio::post(m_server.workers, [self = shared_from_this(), &route, keep_alive, upload]() mutable {
                Response response;
                try {
                    response = route.handler(self->m_request);
                } catch (...) {
                    response = self->m_server.error(500);
                }
                upload.reset();
                // Taken before `self` is moved into the posted work. Moving instead of copying
                // leaves the worker without a reference, so while the server runs the connection
                // is destroyed on the network thread.
                auto& server = self->m_server;
                server.poster->post(
                    [self = std::move(self), response = std::move(response), keep_alive]() mutable {
                        self->answer(std::move(response), keep_alive);
                    });
            });
            return;
        }
        m_upload.reset();
        answer(m_server.error(404), keep_alive);
    }

    // Sends a complete response under one deadline for head and body together; a response with a
    // body source goes to answer_in_pieces() instead. With `keep_alive` false the connection
    // lingers and closes, as it must when part of the request was left unread.
    void answer(Response response, bool keep_alive) {
        stop_waiting();
        drop_unsafe_headers(response);
        if (response.body_source && !m_head)
            return answer_in_pieces(std::move(response), keep_alive);
        // Shared with the completion handler because the write refers to the message until it
        // finishes. The 11 stands for HTTP/1.1.
        auto message = std::make_shared<bhttp::response<bhttp::string_body>>(
            static_cast<bhttp::status>(response.status), 11);
        message->set(bhttp::field::content_type, response.content_type);
        // set() replaces a field of the same name, while insert() below adds another, so a handler
        // can send several Set-Cookie headers.
        for (const auto& [name, value] : m_server.default_headers)
            message->set(name, value);
        for (const auto& [name, value] : response.headers)
            message->insert(name, value);
        message->keep_alive(keep_alive);
        // Measured before the body is moved out, so an answer to HEAD still states the length that
        // GET would have.
        std::size_t length = response.body.size();
        if (!m_head)
            message->body() = std::move(response.body);
        message->content_length(length);
        m_stream.expires_after(m_server.limits.write_time);
        bhttp::async_write(
            m_stream, *message,
            [self = shared_from_this(), message, keep_alive](beast::error_code error, std::size_t) {
                if (error)
                    return self->close();
                if (!keep_alive)
                    return self->linger();
                self->read_header();
            });
    }

    // A body from `body_source`, sent chunked: each piece is pulled on a worker thread (it may read the
    // store) and written before the next is pulled, so memory holds one piece at a time. The head leaves
    // with the first piece, so a source that fails at once still gets an ordinary error answer.
    void answer_in_pieces(Response response, bool keep_alive) {
        // Kept in the connection because it is called once for each piece, across many jobs. The
        // head can be put together as plain text here because answer() has already dropped the
        // headers with line breaks.
        m_body_source = std::move(response.body_source);
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " ";
        auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(response.status));
        head.append(reason.data(), reason.size());
        head += "\r\nContent-Type: " + response.content_type + "\r\n";
        for (const auto& [name, value] : m_server.default_headers)
            head += name + ": " + value + "\r\n";
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        head += keep_alive ? "Transfer-Encoding: chunked\r\n\r\n"
                           : "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        m_piece_head = std::move(head);
        pull_piece(keep_alive);
    }

    // Asks the source for the next piece on a worker and hands the result to write_piece(), which
    // calls back here after sending it. Only one pull is under way at a time, so the source needs
    // no locking of its own against itself.
    void pull_piece(bool keep_alive) {
        asio::post(m_server.workers, [self = shared_from_this(), keep_alive]() mutable {
            std::optional<std::string> piece;
            bool failed = false;
            try {
                // Empty pieces are skipped, since a chunk of size zero would mark the end of the
                // body. Only nullopt ends it.
                do
                    piece = self->m_body_source();
                while (piece && piece->empty());
            } catch (...) {
                failed = true;
            }
            auto& server = self->m_server;
            server.poster->post(
                [self = std::move(self), piece = std::move(piece), failed, keep_alive]() mutable {
                    self->write_piece(std::move(piece), failed, keep_alive);
                });
        });
    }

    void write_piece(std::optional<std::string> piece, bool failed, bool keep_alive) {
        if (failed) {
            m_body_source = nullptr;
            // A head not yet sent means the client has seen nothing, so the status can still
            // become 500. Afterwards the only signal left is to close without the final chunk,
            // which tells the client that the body is incomplete.
            if (!m_piece_head.empty())
                return answer(m_server.error(500), false);
            return close();
        }
        std::string& out = m_piece_out;
        out = std::move(m_piece_head);
        // A moved-from string has no defined content, and an empty `m_piece_head` is the sign that
        // the head has gone.
        m_piece_head.clear();
        bool last = !piece;
        if (piece) {
            // A chunk is its size in hexadecimal, a line break, the data and another line break:
            // 26 bytes go out as "1a". Sixteen characters hold the largest 64-bit size, and
            // to_chars adds no terminator.
            char size[16];
            auto end = std::to_chars(size, size + sizeof size, piece->size(), 16).ptr;
            out.append(size, end).append("\r\n").append(*piece).append("\r\n");
        } else {
            out += "0\r\n\r\n";
            // Releases whatever the source holds as soon as the body is complete.
            m_body_source = nullptr;
        }
        // Each piece has its own deadline, so a long body may take as long as it needs while the
        // client keeps reading.
        m_stream.expires_after(m_server.limits.write_time);
        asio::async_write(
            m_stream, asio::buffer(out),
            [self = shared_from_this(), last, keep_alive](beast::error_code error, std::size_t) {
                self->m_piece_out.clear();
                if (error) {
                    self->m_body_source = nullptr;
                    return self->close();
                }
                if (!last)
                    return self->pull_piece(keep_alive);
                if (!keep_alive)
                    return self->linger();
                self->read_header();
            });
    }

    // Closing at once while the peer still sends (a refused body, say) would reset the connection and
    // could destroy the answer before the peer reads it: stop sending, then read and drop what comes
    // for a moment.
    void linger() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once and not renewed by drain(), so the two seconds bound the whole wait however
        // much the client sends. The connection also counts as waiting and may be closed earlier
        // to make room.
        m_stream.expires_after(std::chrono::seconds(2));
        wait_for_client();
        drain();
    }

    // Reads into the same small buffer again and again until an error ends it: the client's close,
    // the deadline or close().
    void drain() {
        m_stream.async_read_some(asio::buffer(m_sink),
                                 [self = shared_from_this()](beast::error_code error, std::size_t) {
                                     if (error)
                                         return self->close();
                                     self->drain();
                                 });
    }

    // Event streams: the socket is written directly, with the connection's own deadline and heartbeat.
    void open_stream(const StreamHandler& handler) {
        // The callback may be called from any thread, and even after the connection or the server
        // is gone: it shares the poster and holds the connection only weakly. It does no work
        // itself but posts pump() to the network thread.
        Wake wake = [poster = m_server.poster, weak = weak_from_this()] {
            poster->post([weak] {
                if (auto self = weak.lock())
                    self->pump();
            });
        };
        try {
            // The stream handler runs on the network thread, unlike an ordinary one, and so must
            // not block. A wake sent before it returns is still handled, because pump() is posted
            // and runs only after this method has finished.
            m_events = handler(m_request, std::move(wake));
        } catch (...) {
            return answer(m_server.error(500), false);
        }
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + m_events->content_type +
                           "\r\nCache-Control: no-store\r\nConnection: close\r\n";
        for (const auto& [name, value] : m_server.default_headers)
            head += name + ": " + value + "\r\n";
        m_outgoing = head + "\r\n" + m_events->opening;
        // On this list the stream can be closed for a newcomer, but only when no connection is
        // waiting for its client.
        if (!m_released)
            m_stream_place = m_server.streams.insert(m_server.streams.end(), this);
        watch_peer();
        write_pending();
    }

    // Reading is how a closed stream is noticed at once: the peer sends nothing, so any completion
    // means it went away (or misbehaves, which ends the stream all the same).
    void watch_peer() {
        m_stream.socket().async_read_some(
            asio::buffer(m_sink),
            [self = shared_from_this()](beast::error_code, std::size_t) { self->end_stream(); });
    }

    // Takes the text that is ready and sends it; nullopt means the source has ended. The text is
    // appended even while a write is under way, so several wakes can share the next write.
    void pump() {
        if (!m_events || m_ended || m_finishing)
            return;
        auto text = m_events->pull();
        // The stream does not end here: write_pending() sends what is left first and ends it once
        // nothing remains.
        if (!text)
            m_finishing = true;
        else
            m_outgoing += *text;
        write_pending();
    }

    // Allows one write at a time. New text gathers in `m_outgoing` while `m_in_flight` stays
    // untouched for the running write, whose completion calls here again to send what has
    // gathered.
    void write_pending() {
        if (m_ended || m_writing)
            return;
        if (m_outgoing.empty()) {
            if (m_finishing)
                end_stream();
            return;
        }
        m_writing = true;
        m_in_flight = std::move(m_outgoing);
        m_outgoing.clear();
        m_heartbeat.cancel();
        m_write_deadline.expires_after(m_server.limits.write_time);
        // Holds the connection weakly, so a timer alone does not keep it alive. Cancelling the
        // timer delivers an error, which is ignored; without an error the write has taken too long
        // and the stream ends.
        m_write_deadline.async_wait([weak = weak_from_this()](beast::error_code error) {
            if (auto self = weak.lock(); self && !error)
                self->end_stream();
        });
        asio::async_write(m_stream.socket(), asio::buffer(m_in_flight),
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                              self->m_writing = false;
                              self->m_write_deadline.cancel();
                              if (error)
                                  return self->end_stream();
                              // Armed before the next write, which cancels it if there is more to
                              // send. The interval therefore counts from the last finished write,
                              // and a busy stream sends no heartbeats.
                              self->arm_heartbeat();
                              self->write_pending();
                          });
    }

    void arm_heartbeat() {
        m_heartbeat.expires_after(m_events->heartbeat_interval);
        m_heartbeat.async_wait([weak = weak_from_this()](beast::error_code error) {
            auto self = weak.lock();
            if (!self || error || self->m_ended || self->m_writing)
                return;
            self->m_outgoing += self->m_events->heartbeat;
            self->write_pending();
        });
    }

    // The peer's close, a failed write, a write past its deadline, the end of the source and a
    // newcomer's need for room can all lead here. The flag is set first, so `done` runs once
    // whichever comes first.
    void end_stream() {
        if (m_ended)
            return;
        m_ended = true;
        close();
        if (m_events->done)
            m_events->done();
    }

    // A reference, so the Core must outlive each connection; ~Core() and the order of its members
    // see to that.
    Core& m_server;
    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    // Optional because it is rebuilt for each request, and there is no way to reset a used parser.
    std::optional<bhttp::request_parser<bhttp::string_body>> m_parser;
    std::optional<bhttp::request_parser<FileBody>> m_upload_parser;
    std::unique_ptr<UploadFile> m_upload;
    bool m_keep_alive = false;
    Request m_request;
    bool m_head = false;
    std::string m_continue;
    // Copied when the body starts, for use if the limit is passed while reading.
    Response m_too_large;

    std::function<std::optional<std::string>()> m_body_source;
    std::string m_piece_head;
    std::string m_piece_out;

    std::optional<Stream> m_events;
    std::string m_outgoing;
    std::string m_in_flight;
    bool m_writing = false;
    bool m_finishing = false;
    bool m_ended = false;
    // Receives bytes nobody looks at, for linger() and the watch on a stream's peer.
    std::array<char, 256> m_sink{};
    asio::steady_timer m_heartbeat;
    asio::steady_timer m_write_deadline;

    bool m_released = false;
    // The place in the list, kept so that removal needs no search; std::list iterators stay valid
    // while other entries come and go.
    std::optional<std::list<Connection*>::iterator> m_waiting_place;
    std::optional<std::list<Connection*>::iterator> m_stream_place;
};

// Those waiting for their client go before event streams, and the oldest of each kind goes first.
// Giving way removes the entry from its list and lowers the count before this returns. False means
// that the open connections are all being served.
bool Core::make_room() {
    if (!waiting.empty()) {
        waiting.front()->give_way();
        return true;
    }
    if (!streams.empty()) {
        streams.front()->give_way();
        return true;
    }
    return false;
}

// Keeps one accept pending and renews it from its own completion. This does not deepen the stack,
// since Asio never completes the operation inside the call that starts it.
void Core::accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (error) {
            // Out of descriptors, say: pause rather than spin; the header deadline frees some soon.
            accept_pause.expires_after(std::chrono::milliseconds(50));
            accept_pause.async_wait([this](beast::error_code wait_error) {
                if (!wait_error)
                    accept();
            });
            return;
        }
        beast::error_code ignored;
        // With no one to give way the newcomer is closed without an answer, and accepting goes on.
        if (open_connections >= connection_cap && !make_room()) {
            socket.close(ignored);
            return accept();
        }
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Connection>(*this, std::move(socket))->start();
        accept();
    });
}

// Runs after the context has stopped. close() leaves `connections` alone, as only the destructor
// erases from it, so the loop's iterator stays valid.
void Core::close_all() {
    beast::error_code ignored;
    acceptor.close(ignored);
    accept_pause.cancel();
    for (Connection* connection : connections)
        connection->close();
}

} // namespace

// Gives the class's nested Impl the content of Core, which lives in the unnamed namespace.
struct Server::Impl : Core {
    using Core::Core;
};

// Raises the soft descriptor limit to the hard one, then reads it again, since raising it can
// fail, and fits the connection cap to the result. A limit of 1024 leaves 1024 - 64 = 960
// connections.
Server::Server(Limits limits) : m_impl(std::make_unique<Impl>(limits)) {
    // Each connection holds a descriptor: take all the process may have.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    m_impl->connection_cap = std::max<std::size_t>(limits.connections, 1);
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        // A small limit is halved instead, as subtracting the reserve could leave little or
        // nothing: 100 gives 50. At 128 both ways give 64, so the cap does not jump there.
        auto usable = files.rlim_cur > 2 * reserved_descriptors ? files.rlim_cur - reserved_descriptors
                                                                : files.rlim_cur / 2;
        m_impl->connection_cap =
            std::max<std::size_t>(std::min<std::size_t>(m_impl->connection_cap, usable), 1);
    }
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Server::~Server() = default;

// HEAD is refused because GET routes already serve it. Routes are tried in the order they were
// added, and a malformed pattern throws std::regex_error.
void Server::route(std::string_view method, const std::string& pattern, Handler handler) {
    if (method != "GET" && method != "POST" && method != "PUT" && method != "PATCH" && method != "DELETE")
        throw std::logic_error("unsupported method " + std::string(method));
    m_impl->routes.push_back(Route{std::string(method), std::regex(pattern), std::move(handler), {}});
}

void Server::stream(const std::string& pattern, StreamHandler handler) {
    m_impl->routes.push_back(Route{"GET", std::regex(pattern), {}, std::move(handler)});
}

// The limit replaces the general one for matching paths and may be higher or lower. The empty
// directory keeps the body in memory.
void Server::body_limit(const std::string& pattern, std::size_t bytes, Response too_large) {
    m_impl->body_limits.push_back({std::regex(pattern), bytes, std::move(too_large), {}});
}

// Sends the bodies of matching paths to files in `directory`. Leftovers, which a process that
// ended abruptly could not remove, are deleted first; since any file with the upload name pattern
// goes, this must not be called while uploads are running.
void Server::upload(const std::string& pattern, std::filesystem::path directory, std::size_t bytes,
                    Response too_large) {
    std::error_code error;
    // If the directory cannot be opened the loop has nothing to visit and no error is raised here;
    // creating a file later fails and the request gets a 500.
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        std::string name = item.path().filename().string();
        if (name.starts_with(upload_prefix) && name.ends_with(upload_suffix))
            std::filesystem::remove(item.path(), error);
    }
    m_impl->body_limits.push_back({std::regex(pattern), bytes, std::move(too_large), std::move(directory)});
}

void Server::guard(Guard guard) {
    m_impl->guard = std::move(guard);
}

void Server::errors(ErrorResponder responder) {
    m_impl->errors = std::move(responder);
}

// Throws at setup instead of dropping the header silently, as is done with a handler's headers.
// The check is needed because streams and chunked answers copy these values into the head as plain
// text.
void Server::default_header(std::string name, std::string value) {
    if (!safe_header_name(name) || !safe_header_value(value))
        throw std::invalid_argument("a header name or value holds a line break");
    m_impl->default_headers.emplace_back(std::move(name), std::move(value));
}

// Returns the port in use, which for port 0 is the one the system picked. The host must be a
// numeric address, since make_address() does not look names up. Each step runs only if those
// before it succeeded, so the message reports the first failure.
int Server::bind(const std::string& host, int port) {
    auto& acceptor = m_impl->acceptor;
    beast::error_code error;
    tcp::endpoint endpoint(asio::ip::make_address(host, error), static_cast<unsigned short>(port));
    if (!error)
        acceptor.open(endpoint.protocol(), error);
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    if (!error)
        acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        beast::error_code ignored;
        // Leaves the acceptor closed, so that bind() can be tried again with another address.
        acceptor.close(ignored);
        throw std::runtime_error("could not listen on " + host + ":" + std::to_string(port) + ": " +
                                 error.message());
    }
    return acceptor.local_endpoint().port();
}

// A stop is remembered: run() returns at once when one came first.
void Server::run() {
    {
        std::lock_guard lock(m_impl->run_mutex);
        if (m_impl->stop_requested)
            return;
        m_impl->accept();
    }
    // Outside the lock, which stop() needs. A stop that arrives just before this line is not lost:
    // a stopped context makes run() return at once.
    m_impl->io.run();
    m_impl->close_all();
}

// May be called from another thread. It does not wait: run() returns after the completion handler
// in progress and then closes the connections. The flag is never cleared, so a stopped server
// cannot be run again.
void Server::stop() {
    std::lock_guard lock(m_impl->run_mutex);
    m_impl->stop_requested = true;
    m_impl->io.stop();
}

} // namespace brindle::http
