/*
 * Sends blocking HTTP requests through libcurl and converts values to and from form encoding. Each
 * send() creates its own easy handle and header list, both freed on every exit, so calls share no
 * connection or option state. The body gathers in the response through append_body while the
 * transfer runs, and the status is read once it has ended. The encoding functions stand apart from
 * the transport: form_encode builds bodies and queries, and query_parameter reads the values back
 * out of a redirect URL.
 */
#include "core/google/http_transport.h"

#include "core/base/failure.h"
#include "core/base/text.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace brindle {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl may call this many times for one response, so it appends. Returning a number other than
// the bytes offered would make libcurl abort the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The set that form encoding leaves alone: "*" stays as it is, while "~" is encoded as "%7E",
// unlike in plain URI encoding. Explicit ranges keep the result independent of the locale.
bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '*';
}

std::string form_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // Only a literal "+" becomes a space; an encoded one, "%2B", decodes to "+" in the
            // next branch.
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
                   hex_digit_value(text[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, which is "/". A "%" without two hex digits after it is
            // copied unchanged, so "100%" survives.
            out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string form_encode(std::string_view value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned so that the shift below cannot give a negative index. UTF-8 text
    // is encoded byte by byte: "é" is C3 A9 and becomes "%C3%A9".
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
        // Every field adds at least "=", so `out` is empty only before the first one, even if that
        // field has an empty name and value.
        if (!out.empty())
            out += '&';
        out += form_encode(name) + '=' + form_encode(value);
    }
    return out;
}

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
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        throw Failure(unreachable_message);
    CURL* curl = handle.get();
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        // Appending returns the head of the list, or null on failure with the old list intact and
        // still owned by `headers`.
        curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
        if (!appended)
            throw Failure(unreachable_message);
        // From the second header on, `appended` is the pointer already held. Without the release,
        // reset() would free the list and then keep the dangling pointer.
        headers.release();
        headers.reset(appended);
    }
    HttpResponse response;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets a body contain zero bytes. libcurl does not copy POSTFIELDS, so
        // `request.body` must stay unchanged until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    } else if (request.method != "GET") {
        // Replaces just the verb. When there is a body, POSTFIELDS makes libcurl send it as for a
        // POST, under this method name.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        }
    }
    // A 404 or 500 still counts as CURLE_OK here and goes back to the caller with its status.
    // Redirects are not followed, so a 3xx is returned as well.
    if (curl_easy_perform(curl) != CURLE_OK)
        throw Failure(unreachable_message);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

} // namespace brindle
