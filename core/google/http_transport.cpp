/*
 * Sends one HTTP request at a time through libcurl's easy interface and turns the outcome into a
 * response or an exception. CurlTransport::send builds a Transfer on its stack and hands its
 * address to the libcurl callbacks, which feed the body, sort the headers and the answer, and
 * watch for cancelling and stalls. A callback that fails leaves its reason in the Transfer and
 * stops curl; send reads those marks before curl's own result code. The form encoding and query
 * helpers stand apart from the transfer and keep no state.
 */
#include "core/google/http_transport.h"

#include "core/base/failure.h"
#include "core/base/file_descriptor.h"
#include "core/base/log.h"
#include "core/base/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <curl/curl.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace brindle {

namespace {

// Lets send throw at any step and still free the handle with libcurl's own function; the header
// list's deleter does the same.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// An answer that is not 2xx keeps this much of its body (an error text) in memory.
constexpr std::size_t kept_error_bytes = 64 * 1024;

const char* const not_made_message = "The request to Google could not be made.";
const char* const unreadable_body_message = "The file to send could not be read.";
const char* const unsaved_answer_message =
    "The download could not be saved. Check there is room on the disk.";

// Folds ASCII letters only, so the locale has no say. The sizes are compared first because
// std::equal is given no end for `b` and would read past a shorter one.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Strips line ends only at the back, where curl leaves the CR LF of a header line. The result
// points into the caller's buffer and is valid only as long as that is.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// One request on its way: where its body comes from, where its answer goes, and what a callback threw.
// Callbacks never let an exception into libcurl; they keep it here and stop the transfer.
struct Transfer {
    // Holds a reference to the request and is itself known to curl by address, so both must stay
    // in place until curl_easy_perform has returned.
    Transfer(CURL* handle, const HttpRequest& sent) : curl(handle), request(sent) {}

    CURL* curl;
    const HttpRequest& request;
    HttpResponse response;
    int body_fd = -1;
    std::int64_t body_left = -1; // -1: a producer of unknown size
    int answer_fd = -1;
    std::exception_ptr failure;
    bool cancelled = false;
    bool stalled = false;
    HttpProgress reported;
    std::int64_t moved = -1; // bytes sent and received when last seen
    std::chrono::steady_clock::time_point last_moved;

    // True only for a 2xx answer with somewhere to go, so an error text never ends up in the
    // caller's file or consumer. It relies on take_header having set the status before the first
    // body byte.
    bool answer_to_sink() const { return response.ok() && (request.answer_consumer || request.answer_file); }
    // Passes on only a change: curl calls the progress function repeatedly even while the numbers
    // stand still.
    void report(const HttpProgress& now) {
        if (request.progress && now != reported) {
            reported = now;
            request.progress(now);
        }
    }
};

// Makes one successful read, which may give fewer bytes than asked; 0 means the end of the file.
// Only a read interrupted by a signal is tried again.
std::size_t read_all(int fd, char* data, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(fd, data, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw Failure(unreadable_body_message);
    }
}

// Loops because write may take only part of the data. A result of 0 counts as failure, since
// trying again could go on for ever.
void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw Failure(unsaved_answer_message);
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

// curl's read callback: fills the buffer from the file or the producer and answers the number of
// bytes given, where 0 ends the body. With 100000 bytes announced and room for 65536, the calls
// give up to 65536, then 34464, then 0.
std::size_t give_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const HttpRequest& request = transfer.request;
    try {
        std::size_t capacity = size * count;
        // Never gives more than the announced size, even when the file has grown since that size
        // was taken.
        if (transfer.body_left >= 0)
            capacity = static_cast<std::size_t>(std::min<std::int64_t>(transfer.body_left, capacity));
        if (capacity == 0)
            return 0;
        std::size_t given = transfer.body_fd >= 0 ? read_all(transfer.body_fd, data, capacity)
                                                  : request.body_producer(data, capacity);
        // An early end must be an error: a plain 0 would tell curl the body is complete while
        // bytes are still owed. With an unknown size (-1) a 0 is the normal end.
        if (given == 0 && transfer.body_left > 0)
            throw Failure(transfer.body_fd >= 0 ? unreadable_body_message
                                                : "The body to send ended before its announced size.");
        if (transfer.body_left >= 0)
            transfer.body_left -= static_cast<std::int64_t>(given);
        return given;
    } catch (...) {
        transfer.failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

// curl's write callback. The consumer comes before the file, and an answer with neither is kept
// whole in memory if it is 2xx. For an error with 65000 bytes kept and 16384 arriving, only 536
// are added, yet the full length is answered, because any smaller number would make curl abort.
std::size_t take_answer(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t length = size * count;
    try {
        std::string& body = transfer.response.body;
        if (transfer.answer_to_sink() && transfer.request.answer_consumer)
            transfer.request.answer_consumer(std::string_view(data, length));
        else if (transfer.answer_to_sink())
            write_all(transfer.answer_fd, data, length);
        else if (transfer.response.ok())
            body.append(data, length);
        else
            body.append(data, std::min(length, kept_error_bytes - std::min(kept_error_bytes, body.size())));
        return length;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

// Keeps the headers of the final answer: each status line (a "100 Continue" first, say) starts afresh.
std::size_t take_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t length = size * count;
    try {
        std::string_view line = trim_blanks(std::string_view(data, length));
        // For "HTTP/1.1 200 OK" the space is at 8 and the three characters from 9 give 200. The
        // status stays 0 if no number can be read, and such an answer is not treated as 2xx unless
        // ok() says so.
        if (line.starts_with("HTTP/")) {
            transfer.response.headers.clear();
            transfer.response.status = 0;
            auto space = line.find(' ');
            if (space != std::string_view::npos) {
                std::string_view code = line.substr(space + 1, 3);
                std::from_chars(code.data(), code.data() + code.size(), transfer.response.status);
            }
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            transfer.response.headers.emplace_back(std::string(trim_blanks(line.substr(0, colon))),
                                                   std::string(trim_blanks(line.substr(colon + 1))));
        }
        return length;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

// curl calls this regularly, also while no bytes move, so cancelling and stalls are noticed on a
// silent connection. Any value but 0 ends the transfer; the flag set beforehand tells send why.
int on_progress(void* user, curl_off_t receive_total, curl_off_t received, curl_off_t send_total,
                curl_off_t sent) {
    auto& transfer = *static_cast<Transfer*>(user);
    try {
        if (transfer.request.cancelled && transfer.request.cancelled()) {
            transfer.cancelled = true;
            return 1;
        }
        transfer.report({sent, send_total, received, receive_total});
        // curl's low-speed check averages over its last five seconds, so after fast transfer it would
        // see a stall only seconds late; here it is seen when no byte has moved for the stall time.
        // The clock starts once the connection is ready: opening it has a timeout of its own.
        curl_off_t ready = 0;
        curl_easy_getinfo(transfer.curl, CURLINFO_PRETRANSFER_TIME_T, &ready);
        auto now = std::chrono::steady_clock::now();
        // While the connection is opening, `moved` is put back to -1, so the first call after it
        // is ready differs from any real count and starts the clock. With a stall time of 30
        // seconds, 5000 bytes seen at second 10 and still 5000 at second 40 is a stall.
        if (ready == 0 || sent + received != transfer.moved) {
            transfer.moved = ready == 0 ? -1 : sent + received;
            transfer.last_moved = now;
        } else if (auto stall = transfer.request.stall_timeout;
                   stall.count() > 0 && now - transfer.last_moved >= stall) {
            transfer.stalled = true;
            return 1;
        }
        return 0;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 1;
    }
}

// Failures of this machine rather than of the network: a request that could not be made at all.
bool is_local(CURLcode result) {
    switch (result) {
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_NOT_BUILT_IN:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        return true;
    default:
        return false;
    }
}

// curl_easy_setopt is variadic and converts nothing, so the caller must pass exactly the type the
// option expects: hence the 1L and the casts to long and curl_off_t.
void set(CURL* curl, CURLoption option, auto value) {
    if (curl_easy_setopt(curl, option, value) != CURLE_OK)
        throw Failure(not_made_message);
}

// A streamed POST goes as a POST of that size, any other method as an upload; a size of -1 sends the
// body chunked.
void set_method_and_body(CURL* curl, const HttpRequest& request, Transfer& transfer, std::int64_t body_size) {
    if (request.method == "GET")
        return;
    if (request.method == "HEAD") {
        set(curl, CURLOPT_NOBODY, 1L);
        return;
    }
    // Replaces only the method word; whether a body follows is settled below. A DELETE with an
    // empty body therefore sends none.
    if (request.method != "POST")
        set(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.body_file || request.body_producer) {
        set(curl, CURLOPT_READFUNCTION, give_body);
        set(curl, CURLOPT_READDATA, &transfer);
        if (request.method == "POST") {
            set(curl, CURLOPT_POST, 1L);
            set(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_size));
        } else {
            set(curl, CURLOPT_UPLOAD, 1L);
            set(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body_size));
        }
    } else if (request.method == "POST" || !request.body.empty()) {
        set(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    }
}

// The last call of the progress function may come before the last bytes; the totals are reached here.
void report_totals(CURL* curl, Transfer& transfer) {
    curl_off_t sent = 0, send_total = -1, received = 0, receive_total = -1;
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &sent);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &send_total);
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &receive_total);
    transfer.report(
        {sent, std::max<curl_off_t>(send_total, 0), received, std::max<curl_off_t>(receive_total, 0)});
}

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '*';
}

// Undoes form encoding: "a%20b+c" becomes "a b c". A '%' without two hex digits after it is kept
// as it stands, so "100%" comes through unchanged.
std::string form_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
                   hex_digit_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// Gives "a+b%2Fc" for "a b/c". Bytes are taken as unsigned, so those above 127 index the digit
// table correctly: the byte 0xC3 becomes "%C3".
std::string form_encode(std::string_view value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (is_unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Even an empty name and value add "=", so `out` is empty only before the first pair.
        if (!out.empty())
            out += '&';
        out += form_encode(name) + '=' + form_encode(value);
    }
    return out;
}

// Answers the first match, decoded: "code" in "/oauth/callback?code=4%2Fab&scope=x" gives "4/ab".
// A name without '=' gives an empty string, an absent name nothing. Text without a '?' is searched
// as a bare query.
std::optional<std::string> query_parameter(std::string_view url, std::string_view name) {
    if (auto question = url.find('?'); question != std::string_view::npos)
        url.remove_prefix(question + 1);
    if (auto hash = url.find('#'); hash != std::string_view::npos)
        url = url.substr(0, hash);
    while (!url.empty()) {
        auto end = url.find('&');
        std::string_view pair = url.substr(0, end);
        auto equals = pair.find('=');
        if (form_decode(pair.substr(0, equals)) == name)
            return equals == std::string_view::npos ? std::string() : form_decode(pair.substr(equals + 1));
        if (end == std::string_view::npos)
            break;
        url.remove_prefix(end + 1);
    }
    return std::nullopt;
}

CurlTransport::CurlTransport() {
    // curl_global_init is not thread-safe; every transport shares the one initialisation.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResponse CurlTransport::send(const HttpRequest& request) {
    // Asked before anything is opened, so a request cancelled early leaves an existing answer file
    // untouched.
    if (request.cancelled && request.cancelled())
        throw TransferCancelled();
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        throw Failure(not_made_message);
    CURL* curl = handle.get();
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
        if (!appended)
            throw Failure(not_made_message);
        // curl_slist_append answers the head of the list, which is the same pointer once the list
        // has an entry. Without the release, reset would free the list it is about to keep. When
        // appending fails, `headers` still owns the old list.
        headers.release();
        headers.reset(appended);
    }

    Transfer transfer(curl, request);
    FileDescriptor body_file;
    FileDescriptor answer_file;
    std::int64_t body_size = request.body_size;
    if (request.body_file) {
        body_file.reset(::open(request.body_file->path.c_str(), O_RDONLY | O_CLOEXEC));
        if (body_file.get() < 0)
            throw Failure(unreadable_body_message);
        transfer.body_fd = body_file.get();
        body_size = request.body_file->size;
    }
    transfer.body_left = body_size;
    // The file is created or emptied before the request goes out, so it is there, empty, even when
    // the answer turns out not to be 2xx.
    if (request.answer_file && !request.answer_consumer) {
        answer_file.reset(
            ::open(request.answer_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (answer_file.get() < 0)
            throw Failure(unsaved_answer_message);
        transfer.answer_fd = answer_file.get();
    }

    set(curl, CURLOPT_URL, request.url.c_str());
    set(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    set(curl, CURLOPT_NOSIGNAL, 1L);
    set(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    if (request.stall_timeout.count() > 0) {
        // The progress function ends a stall on time; this is the backstop.
        set(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout.count()));
    }
    if (request.timeout)
        set(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
    set(curl, CURLOPT_HTTPHEADER, headers.get());
    set(curl, CURLOPT_HEADERFUNCTION, take_header);
    set(curl, CURLOPT_HEADERDATA, &transfer);
    set(curl, CURLOPT_WRITEFUNCTION, take_answer);
    set(curl, CURLOPT_WRITEDATA, &transfer);
    set(curl, CURLOPT_NOPROGRESS, 0L);
    set(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    set(curl, CURLOPT_XFERINFODATA, &transfer);
    set(curl, CURLOPT_ACCEPT_ENCODING, "");
    set_method_and_body(curl, request, transfer, body_size);

    CURLcode result = curl_easy_perform(curl);
    // The order of these checks matters. A callback's exception, a cancel and a stall all reach
    // curl as an abort, which is_local counts as local, so the marks in the Transfer must be read
    // before the result code.
    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    if (transfer.cancelled)
        throw TransferCancelled();
    if (transfer.stalled || (result != CURLE_OK && !is_local(result)))
        throw Failure(unreachable_message, FailureKind::offline);
    if (result != CURLE_OK) {
        log_line(std::string("An HTTP request could not be made: ") + curl_easy_strerror(result));
        throw Failure(not_made_message);
    }
    report_totals(curl, transfer);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
}

// Names the operation and the status only, as in "Upload failed: 403"; the answer's body is not
// included. The buffer of 24 holds any 64-bit number with its sign.
Failure refused(std::string_view operation, const HttpResponse& response) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, response.status);
    return Failure(std::string(operation) + " failed: " + std::string(digits, end),
                   FailureKind::refused_by_service);
}

// Answers a copy of the first header of that name, in any letter case; later ones of the same name
// are passed over.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [each, value] : headers)
        if (equal_ignoring_case(each, name))
            return value;
    return std::nullopt;
}

} // namespace brindle
