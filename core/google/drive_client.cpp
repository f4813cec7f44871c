/*
 * Talks to the Drive v3 REST API for the sync file, the lease files and the backups. Each request
 * carries a token asked for at that moment, and an answer that cannot be accepted becomes a
 * Failure naming the operation. Transfers run in loops: an upload opens a session and sends chunks
 * from where Drive says it stands, a download appends to the local file and asks for the rest
 * after a break. Both wait longer as failures follow each other, give up after a set number, and
 * stop when the progress callback returns false.
 */
#include "core/google/drive_client.h"

#include "core/base/failure.h"
#include "core/base/file_descriptor.h"
#include "core/store/value.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace brindle {

namespace {

constexpr std::string_view files_path = "/drive/v3/files";
constexpr std::string_view upload_path = "/upload/drive/v3/files";
// The members sync_file_of reads; without id or modifiedTime in the answer it throws.
constexpr std::string_view sync_file_fields = "id,modifiedTime,appProperties";
constexpr std::string_view json_type = "application/json; charset=UTF-8";
// Between the parts of a lease file's creation; neither its metadata nor "{}" can contain it.
constexpr std::string_view lease_boundary = "brindle-lease-part";
constexpr std::chrono::milliseconds longest_wait{30'000};

constexpr std::string_view lease_check = "Drive lease check";
constexpr std::string_view lease_write = "Drive lease write";
constexpr std::string_view lease_create = "Drive lease create";
constexpr std::string_view list_operation = "Drive list";
constexpr std::string_view push_operation = "Drive sync push";
constexpr std::string_view pull_operation = "Drive sync pull";
constexpr std::string_view delete_operation = "Drive delete";
constexpr std::string_view update_operation = "Drive update";
constexpr std::string_view upload_operation = "Drive upload";
constexpr std::string_view download_operation = "Drive download";

const char* const unreadable_file_message = "The file to send could not be read.";
const char* const unsaved_download_message =
    "The download could not be saved. Check there is room on the disk.";

std::string number_text(std::int64_t value) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, end);
}

// The whole text must be a number: "12x", an empty text and a number too large for 64 bits all
// give nothing.
std::optional<std::int64_t> number_at(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Drive answered 2xx with something that is not what it documents.
Failure unreadable(std::string_view operation) {
    return Failure(std::string(operation) + " failed: the answer could not be read",
                   FailureKind::refused_by_service);
}

// Worth another try: Drive's own trouble or too many requests, not a refusal of this one.
bool retryable(long status) {
    return status >= 500 || status == 429 || status == 408;
}

// An upload session that is gone cannot be continued, so these two statuses lead to a new session
// instead of a failure at once.
bool session_forgotten(long status) {
    return status == 404 || status == 410;
}

// Bytes that are not valid UTF-8, say in a name or property, come out as the replacement
// character; by default dump would throw on them.
std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json properties_json(const AppProperties& properties) {
    Json object = Json::object();
    for (const auto& [key, value] : properties)
        object[key] = value;
    return object;
}

// A missing or odd appProperties gives an empty map and members that are not strings are skipped,
// so files without properties can still be listed.
AppProperties properties_of(const Json& file) {
    AppProperties properties;
    auto found = file.find("appProperties");
    if (found == file.end() || !found->is_object())
        return properties;
    for (const auto& [key, value] : found->items())
        if (value.is_string())
            properties[key] = value.get<std::string>();
    return properties;
}

std::optional<std::string> text_member(const Json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Parsing without exceptions gives a discarded value for broken text, which is not an object, so
// broken text, arrays and plain values all end in the same failure.
Json answer_object(const HttpResponse& response, std::string_view operation) {
    Json answer = Json::parse(response.body, nullptr, false);
    if (!answer.is_object())
        throw unreadable(operation);
    return answer;
}

// The files of a files.list answer.
Json listed_files(const HttpResponse& response, std::string_view operation) {
    Json answer = answer_object(response, operation);
    auto files = answer.find("files");
    if (files == answer.end())
        return Json::array();
    if (!files->is_array())
        throw unreadable(operation);
    // One bad entry fails the whole list. Afterwards every entry is known to have a text id, which
    // find_lease_files relies on when it dereferences text_member unchecked.
    for (const Json& file : *files)
        if (!file.is_object() || !text_member(file, "id"))
            throw unreadable(operation);
    return *files;
}

// Keeps modifiedTime twice, as sent and as an Instant, and refuses a file whose time does not
// parse.
SyncFileInfo sync_file_of(const Json& file, std::string_view operation) {
    auto id = text_member(file, "id");
    auto modified_time = text_member(file, "modifiedTime");
    auto modified_at = modified_time ? parse_rfc3339(*modified_time) : std::nullopt;
    if (!id || !modified_at)
        throw unreadable(operation);
    return SyncFileInfo{*id, *modified_time, *modified_at, properties_of(file)};
}

// A literal of Drive's query language.
std::string quoted(std::string_view text) {
    // A bare quote would end the literal and a bare backslash would escape what follows, so each
    // gets a backslash in front: Sam's becomes 'Sam\'s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

std::string timed_out_message(std::chrono::milliseconds limit) {
    return "Request timed out after " + number_text(std::chrono::ceil<std::chrono::seconds>(limit).count()) +
           "s";
}

// Where the bytes Drive keeps of an upload end, from the Range of a 308 ("bytes=0-8388607"); 0 when
// it keeps none.
std::optional<std::int64_t> kept_bytes(const HttpResponse& response) {
    auto range = response.header("Range");
    if (!range)
        return 0;
    std::string_view text = *range;
    // A range that does not start at byte 0 would leave a gap at the front, which the upload loop
    // cannot continue from; it gives nothing and the caller refuses the answer.
    if (!text.starts_with("bytes=0-"))
        return std::nullopt;
    auto last = number_at(text.substr(8));
    if (!last)
        return std::nullopt;
    // The range names the last byte kept, so the end is one further: 0-8388607 means 8,388,608
    // bytes.
    return *last + 1;
}

// The whole size in a Content-Range "bytes 100-199/1000".
std::optional<std::int64_t> range_total(const HttpResponse& response) {
    auto range = response.header("Content-Range");
    if (!range)
        return std::nullopt;
    auto slash = range->rfind('/');
    return slash == std::string::npos ? std::nullopt : number_at(std::string_view(*range).substr(slash + 1));
}

// write may take fewer bytes than offered, so the rest is offered again; a signal in between
// (EINTR) is no error. A return of 0 counts as failure, or the loop could spin for ever.
void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw Failure(unsaved_download_message);
        data.remove_prefix(static_cast<std::size_t>(put));
    }
}

// Without a callback a transfer cannot be stopped this way. A callback stops it by returning
// false.
bool asks_to_stop(const TransferProgress& progress, std::int64_t done, std::int64_t total) {
    return progress && !progress(done, total);
}

// Digits of a date or time of fixed width, or -1.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

// Gives milliseconds since 1970 in UTC, or nothing for text off the format.
// "1970-01-02T00:00:00.5+01:00" is one day, 86,400 s, less the offset of 3,600 s, so 82,800 s and
// in the end 82,800,500.
std::optional<Instant> parse_rfc3339(std::string_view text) {
    // yyyy-mm-ddThh:mm:ss, then an optional fraction, then Z or an offset.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    int year = digits_at(text, 0, 4), month = digits_at(text, 5, 2), day = digits_at(text, 8, 2);
    int hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2), second = digits_at(text, 17, 2);
    // Second 60 is let through for leap seconds and runs over into the next minute in the sum
    // below.
    if (year < 0 || month < 1 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year(year),
                                     std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok())
        return std::nullopt;
    std::size_t at = 19;
    Instant milliseconds = 0;
    if (text[at] == '.') {
        // The scale goes 100, 10, 1, 0, so digits past the third add nothing: .1239 is 123 ms.
        int scale = 100;
        ++at;
        std::size_t first = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            milliseconds += (text[at] - '0') * scale;
            scale /= 10;
        }
        if (at == first)
            return std::nullopt;
    }
    Instant offset_minutes = 0;
    std::string_view zone = text.substr(std::min(at, text.size()));
    if (zone == "Z" || zone == "z") {
        // UTC
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int hours = digits_at(zone, 1, 2), minutes = digits_at(zone, 4, 2);
        if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
            return std::nullopt;
        // A zone ahead of UTC shows a later clock, so its offset is taken off below: 09:00+01:00
        // is 08:00 UTC.
        offset_minutes = (zone[0] == '+' ? 1 : -1) * (hours * 60 + minutes);
    } else {
        // A time without a zone is refused, since it names no single instant.
        return std::nullopt;
    }
    Instant days = std::chrono::sys_days(date).time_since_epoch().count();
    Instant seconds = days * 86'400 + hour * 3'600 + minute * 60 + second - offset_minutes * 60;
    return seconds * 1'000 + milliseconds;
}

// What one upload needs through all its sessions and chunks. The views, the references and the
// descriptor are borrowed from upload() and its caller, so an Upload must not be kept past that
// call.
struct DriveClient::Upload {
    std::optional<std::string> id;
    std::string_view name;
    std::string_view operation;
    int fd = -1;
    std::int64_t size = 0;
    const AppProperties& properties;
    const TransferProgress& progress;
};

DriveClient::DriveClient(std::shared_ptr<HttpTransport> transport, GoogleConfig config,
                         AccessToken access_token, DriveRetries retries)
    : m_transport(std::move(transport)), m_config(std::move(config)), m_access_token(std::move(access_token)),
      m_retries(retries) {}

// Asks for the token anew each time, so a retry or a later chunk of a long transfer does not
// depend on the token the first request used.
HttpRequest DriveClient::request(std::string method, std::string url) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers.emplace_back("Authorization", "Bearer " + m_access_token());
    request.stall_timeout = m_config.stall_timeout;
    request.connect_timeout = m_config.connect_timeout;
    return request;
}

// Without a limit the request goes out with the timeout it has. With one, an offline failure up to
// 20 ms short of it still counts as running into it: at 5,000 ms, one after 4,985 ms does. That
// failure keeps the kind offline and only its text changes; others pass through.
HttpResponse DriveClient::send_limited(HttpRequest& request, std::optional<std::chrono::milliseconds> limit) {
    if (!limit)
        return m_transport->send(request);
    request.timeout = *limit;
    auto start = std::chrono::steady_clock::now();
    try {
        return m_transport->send(request);
    } catch (const Failure& failure) {
        // The transport ends a request at its limit as one that got no answer; only the time tells
        // that from a network that is down.
        if (failure.kind() == FailureKind::offline &&
            std::chrono::steady_clock::now() - start >= *limit - std::chrono::milliseconds(20))
            throw Failure(timed_out_message(*limit), FailureKind::offline);
        throw;
    }
}

// Sends one files.list request and returns its answer unread; an empty page_token asks for the
// first page. `query` must already be escaped for Drive's query language, as form_encode only
// covers the URL.
HttpResponse DriveClient::list(const std::string& query, std::string_view order, std::string_view fields,
                               std::string_view operation, std::optional<std::chrono::milliseconds> limit,
                               const std::string& page_token) {
    std::vector<std::pair<std::string, std::string>> parameters{{"spaces", std::string(sync_drive_space)},
                                                                {"fields", std::string(fields)},
                                                                {"q", query},
                                                                {"orderBy", std::string(order)}};
    if (!page_token.empty())
        parameters.emplace_back("pageToken", page_token);
    HttpRequest listing =
        request("GET", m_config.api_base + std::string(files_path) + "?" + form_encode(parameters));
    HttpResponse response = send_limited(listing, limit);
    if (!response.ok())
        throw refused(operation, response);
    return response;
}

std::vector<LeaseFile> DriveClient::find_lease_files(std::optional<std::chrono::milliseconds> limit) {
    // Sorted by creation, every device takes the same file to be the first.
    HttpResponse response = list("name = " + quoted(lease_file_name), "createdTime",
                                 "files(id,appProperties)", lease_check, limit);
    std::vector<LeaseFile> leases;
    for (const Json& file : listed_files(response, lease_check))
        leases.push_back({*text_member(file, "id"), properties_of(file)});
    return leases;
}

// With an id the lease's properties are patched in place; without one a new file is created.
// Either way the id from Drive's answer comes back, so a success with no id in it counts as
// unreadable. A failed write is not repeated here.
std::string DriveClient::write_lease(const std::optional<std::string>& id, const AppProperties& properties,
                                     std::optional<std::chrono::milliseconds> limit) {
    if (id) {
        HttpRequest patch = request("PATCH", m_config.api_base + std::string(files_path) + "/" +
                                                 form_encode(*id) + "?fields=id");
        patch.headers.emplace_back("Content-Type", json_type);
        patch.body = json_text({{"appProperties", properties_json(properties)}});
        HttpResponse response = send_limited(patch, limit);
        if (!response.ok())
            throw refused(lease_write, response);
        auto written = text_member(answer_object(response, lease_write), "id");
        if (!written)
            throw unreadable(lease_write);
        return *written;
    }

    Json metadata = {{"name", lease_file_name},
                     {"parents", Json::array({sync_drive_space})},
                     {"appProperties", properties_json(properties)}};
    std::string boundary(lease_boundary);
    HttpRequest create =
        request("POST", m_config.api_base + std::string(upload_path) + "?uploadType=multipart&fields=id");
    create.headers.emplace_back("Content-Type", "multipart/related; boundary=" + boundary);
    // One multipart body carries metadata and content, so the file appears with its properties in
    // a single request. Created first and given them later, it could be seen by another device
    // without them.
    create.body = "--" + boundary + "\r\nContent-Type: " + std::string(json_type) + "\r\n\r\n" +
                  json_text(metadata) + "\r\n--" + boundary +
                  "\r\nContent-Type: " + std::string(lease_media_type) + "\r\n\r\n" +
                  std::string(lease_file_content) + "\r\n--" + boundary + "--\r\n";
    HttpResponse response = send_limited(create, limit);
    if (!response.ok())
        throw refused(lease_create, response);
    auto created = text_member(answer_object(response, lease_create), "id");
    if (!created)
        throw unreadable(lease_create);
    return *created;
}

void DriveClient::delete_file(const std::string& id) {
    remove_file(id, delete_operation);
}

// 404 means the file is gone, which is what a delete is for, so deleting twice does no harm. There
// is one attempt, without a retry.
void DriveClient::remove_file(const std::string& id, std::string_view operation) {
    HttpRequest deletion =
        request("DELETE", m_config.api_base + std::string(files_path) + "/" + form_encode(id));
    HttpResponse response = m_transport->send(deletion);
    if (!response.ok() && response.status != 404)
        throw refused(operation, response);
}

std::optional<SyncFileInfo> DriveClient::sync_file_info() {
    HttpResponse response =
        list("name = " + quoted(sync_file_name), "createdTime",
             "files(" + std::string(sync_file_fields) + ")", list_operation, std::nullopt);
    Json files = listed_files(response, list_operation);
    if (files.empty())
        return std::nullopt;
    // With several files of that name the oldest is taken, so devices agree on one.
    return sync_file_of(files.front(), list_operation);
}

// `failures` counts from 1: the first wait is first_wait and each further failure doubles it, up
// to longest_wait. Starting at 1 s that is 1, 2, 4, 8, 16 and then 30 s. Throws TransferCancelled
// when the callback asks to stop.
void DriveClient::wait_before_retry(int failures, const TransferProgress& progress, std::int64_t done,
                                    std::int64_t total) const {
    auto wait = m_retries.first_wait;
    for (int i = 1; i < failures && wait < longest_wait; ++i)
        wait *= 2;
    auto until = std::chrono::steady_clock::now() + std::min(wait, longest_wait);
    // In short steps, so that a transfer told to stop does not sit out its wait.
    while (std::chrono::steady_clock::now() < until) {
        if (asks_to_stop(progress, done, total))
            throw TransferCancelled();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
    }
}

SyncFileInfo DriveClient::upload_sync_file(const std::optional<std::string>& id,
                                           const std::filesystem::path& content,
                                           const AppProperties& properties,
                                           const TransferProgress& progress) {
    return upload(id, sync_file_name, content, properties, progress, push_operation);
}

// Sends the file in one session, and in a new one from the first byte when Drive forgets the
// session. The size is read once at the start and goes into the ranges sent, so the file must not
// change while it is sent.
SyncFileInfo DriveClient::upload(const std::optional<std::string>& id, std::string_view name,
                                 const std::filesystem::path& content, const AppProperties& properties,
                                 const TransferProgress& progress, std::string_view operation) {
    FileDescriptor file(::open(content.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
        throw Failure(unreadable_file_message);
    Upload upload{id,         name,    operation, file.get(), static_cast<std::int64_t>(status.st_size),
                  properties, progress};
    for (int sessions = 1;; ++sessions) {
        std::string session = open_session(upload);
        HttpResponse forgotten;
        if (auto uploaded = send_content(upload, session, forgotten)) {
            if (progress)
                progress(upload.size, upload.size);
            return *uploaded;
        }
        // new_sessions is the number of sessions in all: with 3, the third forgotten one ends the
        // upload with Drive's last answer.
        if (sessions >= m_retries.new_sessions)
            throw refused(operation, forgotten);
    }
}

// Describes the file to Drive and returns the address from the Location header, to which the
// chunks go. No content is sent yet.
std::string DriveClient::open_session(const Upload& upload) {
    Json metadata = {{"name", upload.name}};
    if (!upload.id)
        metadata["parents"] = Json::array({sync_drive_space});
    metadata["appProperties"] = properties_json(upload.properties);
    std::string url = m_config.api_base + std::string(upload_path) +
                      (upload.id ? "/" + form_encode(*upload.id) : std::string()) +
                      "?uploadType=resumable&fields=" + form_encode(sync_file_fields);
    // Lost connections and retryable statuses share one count, so `attempts` bounds both together.
    for (int failures = 0;;) {
        HttpRequest start = request(upload.id ? "PATCH" : "POST", url);
        start.headers.emplace_back("Content-Type", json_type);
        start.headers.emplace_back("X-Upload-Content-Type", sync_media_type);
        start.headers.emplace_back("X-Upload-Content-Length", number_text(upload.size));
        start.body = json_text(metadata);
        start.cancelled = [&] { return asks_to_stop(upload.progress, 0, upload.size); };
        std::optional<HttpResponse> response;
        try {
            response = m_transport->send(start);
        } catch (const Failure& failure) {
            if (failure.kind() != FailureKind::offline || ++failures >= m_retries.attempts)
                throw;
        }
        if (response && response->ok()) {
            auto location = response->header("Location");
            if (!location || location->empty())
                throw unreadable(upload.operation);
            return *location;
        }
        if (response && (!retryable(response->status) || ++failures >= m_retries.attempts))
            throw refused(upload.operation, *response);
        wait_before_retry(failures, upload.progress, 0, upload.size);
    }
}

// Sends `length` bytes from `offset`, or with length 0 only asks. The range's end is inclusive:
// offset 8,388,608 and length 1,000 of 8,389,608 bytes give "bytes 8388608-8389607/8389608". The
// callbacks refer to locals here, so the request must be over when send returns.
HttpResponse DriveClient::put_chunk(const Upload& upload, const std::string& session, std::int64_t offset,
                                    std::int64_t length) {
    HttpRequest put = request("PUT", session);
    std::int64_t sent = 0;
    if (length == 0) {
        // The question where the upload stands, which also ends an empty one.
        put.headers.emplace_back("Content-Range", "bytes */" + number_text(upload.size));
    } else {
        put.headers.emplace_back("Content-Range", "bytes " + number_text(offset) + "-" +
                                                      number_text(offset + length - 1) + "/" +
                                                      number_text(upload.size));
    }
    // The chunk is read from the file as it goes, never held whole.
    put.body_size = length;
    // pread reads at the given position and leaves the descriptor's own alone, so a repeated chunk
    // starts exactly at its offset whatever was read before. 0 is returned at the chunk's end, and
    // also if the file has become shorter.
    put.body_producer = [fd = upload.fd, position = offset,
                         end = offset + length](char* data, std::size_t capacity) mutable {
        std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(end - position, capacity));
        while (wanted > 0) {
            ssize_t got = ::pread(fd, data, wanted, position);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw Failure(unreadable_file_message);
            position += got;
            return static_cast<std::size_t>(got);
        }
        return std::size_t(0);
    };
    put.progress = [&](const HttpProgress& now) { sent = now.sent; };
    put.cancelled = [&] { return asks_to_stop(upload.progress, offset + sent, upload.size); };
    return m_transport->send(put);
}

// Sends chunks until Drive answers with the finished file. Returns nothing, with the answer in
// `forgotten`, when the session is gone, and throws for everything else that ends the upload.
// Drive's count, not the number of bytes sent, decides where the next chunk starts.
std::optional<SyncFileInfo> DriveClient::send_content(const Upload& upload, const std::string& session,
                                                      HttpResponse& forgotten) {
    std::int64_t offset = 0; // where the next chunk starts: what Drive last said it keeps
    std::int64_t kept = 0;   // the most Drive has said it keeps
    int failures = 0;        // tries since Drive last kept more
    bool ask = false;        // after a failure, Drive is asked where the upload stands
    for (;;) {
        std::int64_t length = ask ? 0 : std::min(m_retries.chunk_bytes, upload.size - offset);
        HttpResponse response;
        try {
            response = put_chunk(upload, session, offset, length);
        } catch (const Failure& failure) {
            if (failure.kind() != FailureKind::offline || ++failures >= m_retries.attempts)
                throw;
            wait_before_retry(failures, upload.progress, offset, upload.size);
            // How much of the chunk arrived before the break is unknown, so the next round asks
            // before sending again.
            ask = true;
            continue;
        }
        if (response.status == 200 || response.status == 201)
            return sync_file_of(answer_object(response, upload.operation), upload.operation);
        if (session_forgotten(response.status)) {
            forgotten = std::move(response);
            return std::nullopt;
        }
        if (response.status == 308) {
            auto now_kept = kept_bytes(response);
            // An end beyond the file's size would make the next length negative.
            if (!now_kept || *now_kept > upload.size)
                throw unreadable(upload.operation);
            // Only real gain resets the count. Were an answered question enough, a chunk that
            // fails each time could be retried for ever.
            if (*now_kept > kept) {
                kept = *now_kept;
                failures = 0;
            } else if (!ask) {
                // A chunk of which Drive kept nothing.
                if (++failures >= m_retries.attempts)
                    throw refused(upload.operation, response);
                wait_before_retry(failures, upload.progress, offset, upload.size);
            }
            // Takes Drive's word even when it is less than was sent: after a chunk 0-8388607 of
            // which 5,242,880 bytes were kept, the next one starts at 5,242,880.
            offset = *now_kept;
            ask = false;
            continue;
        }
        if (!retryable(response.status) || ++failures >= m_retries.attempts)
            throw refused(upload.operation, response);
        wait_before_retry(failures, upload.progress, offset, upload.size);
        ask = true;
    }
}

void DriveClient::download_sync_file(const std::string& id, const std::filesystem::path& into,
                                     const TransferProgress& progress) {
    download(id, into, progress, pull_operation);
}

// Writes the content into `into`, which is created or emptied first. When the download fails or is
// stopped, whatever had arrived stays in the file.
void DriveClient::download(const std::string& id, const std::filesystem::path& into,
                           const TransferProgress& progress, std::string_view operation) {
    FileDescriptor file(::open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // A file that was there keeps its owner but becomes private too: the content is the user's data.
    if (file.get() < 0 || ::fchmod(file.get(), 0600) != 0)
        throw Failure(unsaved_download_message);
    std::string url = m_config.api_base + std::string(files_path) + "/" + form_encode(id) + "?alt=media";
    std::int64_t written = 0;
    std::int64_t total = 0; // the content's size, once an answer has said it
    int failures = 0;       // tries since the last byte arrived
    for (;;) {
        HttpRequest get = request("GET", url);
        std::int64_t start = written;
        // Bytes already on disk are not fetched again: with 1,000 written the header is
        // "bytes=1000-".
        if (start > 0)
            get.headers.emplace_back("Range", "bytes=" + number_text(start) + "-");
        get.answer_consumer = [&](std::string_view part) {
            write_all(file.get(), part);
            written += static_cast<std::int64_t>(part.size());
        };
        // Only a try from byte 0 announces the full size; for a later one receive_total covers
        // just the rest.
        get.progress = [&](const HttpProgress& now) {
            if (start == 0 && now.receive_total > 0)
                total = now.receive_total;
        };
        get.cancelled = [&] { return asks_to_stop(progress, written, total); };
        HttpResponse response;
        try {
            response = m_transport->send(get);
        } catch (const Failure& failure) {
            // A try that brought something starts the count anew, so a long download over a poor
            // line may break often, but not many times in a row without a byte.
            if (written > start)
                failures = 0;
            if (failure.kind() != FailureKind::offline || ++failures >= m_retries.attempts)
                throw;
            wait_before_retry(failures, progress, written, total);
            continue;
        }
        bool whole = response.status == 200 && start == 0;
        // The rest fits only if the whole size is still the one first announced; another size
        // means the content was replaced in between. With no size known `total` is 0, and the
        // download starts afresh.
        bool rest = response.status == 206 && start > 0 && range_total(response) == total;
        if (whole || rest) {
            if (progress)
                progress(written, written);
            return;
        }
        if (response.ok()) {
            // Drive sent the whole file again, or the file changed since the first part: start afresh.
            if (::ftruncate(file.get(), 0) != 0 || ::lseek(file.get(), 0, SEEK_SET) != 0)
                throw Failure(unsaved_download_message);
            written = total = 0;
        }
        // Starting afresh also counts as a failure, so a server that ignores the range each time
        // ends in a refusal.
        if ((!response.ok() && !retryable(response.status)) || ++failures >= m_retries.attempts)
            throw refused(operation, response);
        wait_before_retry(failures, progress, written, total);
    }
}

std::vector<SyncFileInfo> DriveClient::list_backup_files() {
    std::vector<SyncFileInfo> found;
    std::string page_token;
    // Follows nextPageToken until an answer has none, keeping Drive's order of newest first across
    // pages.
    do {
        HttpResponse response = list("name contains " + quoted(backup_file_prefix), "modifiedTime desc",
                                     "nextPageToken,files(" + std::string(sync_file_fields) + ")",
                                     list_operation, std::nullopt, page_token);
        for (const Json& file : listed_files(response, list_operation))
            found.push_back(sync_file_of(file, list_operation));
        auto next = text_member(answer_object(response, list_operation), "nextPageToken");
        // A token that comes back unchanged would list the same page for ever.
        if (next && *next == page_token)
            throw unreadable(list_operation);
        page_token = next.value_or("");
    } while (!page_token.empty());
    return found;
}

void DriveClient::update_properties(const std::string& id, const AppProperties& properties) {
    HttpRequest patch =
        request("PATCH", m_config.api_base + std::string(files_path) + "/" + form_encode(id) + "?fields=id");
    patch.headers.emplace_back("Content-Type", json_type);
    patch.body = json_text({{"appProperties", properties_json(properties)}});
    HttpResponse response = m_transport->send(patch);
    if (!response.ok())
        throw refused(update_operation, response);
}

void DriveClient::delete_backup_file(const std::string& id) {
    remove_file(id, delete_operation);
}

// No id is passed, so this makes a new file each time, even when one of the same name exists.
std::string DriveClient::upload_backup_file(const std::string& name, const std::filesystem::path& content,
                                            const AppProperties& properties,
                                            const TransferProgress& progress) {
    return upload(std::nullopt, name, content, properties, progress, upload_operation).id;
}

void DriveClient::download_backup_file(const std::string& id, const std::filesystem::path& into,
                                       const TransferProgress& progress) {
    download(id, into, progress, download_operation);
}

} // namespace brindle
