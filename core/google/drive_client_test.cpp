/*
 * Drives DriveClient over real HTTP against a fake Google service and checks both sides: what the
 * client returns or throws, and which requests and files the fake recorded. The fixture resets the
 * fake and grants a token, a test seeds files or queues faults through the fake's control calls,
 * then runs the client and reads the fake back. The fake is one object for the whole process, so a
 * test's counts of requests and files hold only because of that reset. Faults are queued before
 * the call they are meant to hit. The last tests check the fake's own upload limit and the time
 * parser, which needs no fake.
 */
#include "core/base/failure.h"
#include "core/google/drive_client.h"
#include "core/google/google_account.h"
#include "tests/fakes/fake_google_service.h"
#include "tests/support/temporary_directory.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace brindle {
namespace {

using testing::FakeGoogleService;

constexpr std::int64_t mib = 1024 * 1024;

// Built on first use and shared by the tests that follow in the same process, so files, faults and
// tokens outlive a test unless reset() is called.
FakeGoogleService& fake() {
    static FakeGoogleService service;
    return service;
}

// When the action throws nothing, the answer is a Failure with empty text, so a test comparing
// what() with its expected text fails instead of passing by accident. Exceptions of other types
// are not caught here and end the test.
Failure failure_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure;
    }
    return Failure("");
}

// Bytes that differ at every offset, so that a chunk sent from the wrong place shows.
std::string patterned_bytes(std::int64_t size, std::uint64_t seed) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A state of 0 would stay 0 through the shifts and xors below and give a run of zero bytes;
    // the + 1 gives even seed 0 a state of 1. The same seed gives the same bytes, so different
    // seeds are used to tell two contents apart.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state);
    }
    return bytes;
}

// The temporary stream is closed at the end of the statement, so the content is on disk when this
// returns. Binary mode keeps bytes of patterned content that look like line ends from being
// translated.
void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // For an empty file this inserts nothing and sets the fail bit of `content`, but str() still
    // returns the empty string.
    content << in.rdbuf();
    return content.str();
}

// The Drive requests received so far with `method`, in order, ignoring the fake's control paths.
std::vector<Json> drive_requests(const std::string& method) {
    // Copies of the recorded requests, so a later call to the client does not change what a test
    // already holds. Tests that call back() on the result rely on a request with that method
    // having been made.
    std::vector<Json> found;
    for (const Json& request : fake().requests())
        if (request["method"] == method)
            found.push_back(request);
    return found;
}

// HTTP header names ignore case, so the comparison does too. The sizes are compared first because
// std::equal reads as many characters of `name` as `each` has. A header that is absent gives "",
// the same as an empty one; the download test uses this to show that no Range was sent.
std::string header_of(const Json& request, const std::string& name) {
    for (const auto& [each, value] : request["headers"].items())
        if (each.size() == name.size() &&
            std::equal(each.begin(), each.end(), name.begin(), [](char a, char b) {
                // tolower is undefined for negative values, which a plain char can hold, hence the
                // casts.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    return "";
}

// Looks at what the fake stores, not at what the client reports. Tests that dereference the answer
// without a check need the file to exist.
std::optional<Json> drive_file(const std::string& id) {
    for (const Json& file : fake().drive_files())
        if (file["id"] == id)
            return file;
    return std::nullopt;
}

// Puts a file into the fake without going through DriveClient, so a test can choose fields the
// client does not send, such as modifiedTime or another parent. The answer is the created file,
// whose "id" the tests go on to use.
Json seed_file(const Json& file) {
    return fake().control("drive/create", file);
}

// Gives each test an emptied fake, a granted token and its own temporary directory.
class DriveClientTest : public ::testing::Test {
  protected:
    DriveClientTest() {
        // The reset comes before the grant, the same order as in the tests that reset the fake
        // midway, so that the token belongs to the fake's new state.
        fake().reset();
        token = fake().grant_access_token();
    }

    DriveClient client_at(const GoogleConfig& config) {
        // The function reads the `token` member at each request, so a client built earlier goes on
        // working after a test stores a new token. It holds `this`, so the client must not outlive
        // the fixture.
        return DriveClient(std::make_shared<CurlTransport>(), config, [this] { return token; },
                           {.first_wait = std::chrono::milliseconds(10)});
    }
    DriveClient client() { return client_at(fake().config()); }

    std::filesystem::path content_file(const std::string& content) {
        // The counter gives each call a new name (content-1, content-2), so a second content file
        // in one test does not overwrite the first.
        auto path = directory / ("content-" + std::to_string(++files));
        write_file(path, content);
        return path;
    }

    brindle::testing::TemporaryDirectory directory;
    // Read by clients at each request; assign it again after a reset of the fake.
    std::string token;
    int files = 0;
};

TEST_F(DriveClientTest, LeaseFilesAreCreatedInTheFolderListedInOrderAndRewritten) {
    DriveClient drive = client();
    EXPECT_TRUE(drive.find_lease_files(std::nullopt).empty());
    Json lookup = drive_requests("GET").back();
    EXPECT_EQ(lookup["path"], "/drive/v3/files");
    EXPECT_EQ(lookup["query"]["spaces"], "appDataFolder");
    EXPECT_EQ(lookup["query"]["fields"], "files(id,appProperties)");
    EXPECT_EQ(lookup["query"]["q"], "name = 'brindle-lease.json'");
    EXPECT_EQ(header_of(lookup, "Authorization"), "Bearer " + token);

    std::string first = drive.write_lease(std::nullopt, {{"deviceId", "device-a"}, {"expiresAt", "T1"}},
                                          std::chrono::milliseconds(5'000));
    std::string second = drive.write_lease(std::nullopt, {{"deviceId", "device-b"}}, std::nullopt);
    // Files of other names, or outside the application data folder, are no leases.
    seed_file({{"name", "brindle-sync.json"}});
    seed_file({{"name", "brindle-lease.json"}, {"parents", {"root"}}});

    // Taken before the rewrite below, so that its modifiedTime can be compared with the later one.
    Json created = *drive_file(first);
    EXPECT_EQ(created["name"], "brindle-lease.json");
    EXPECT_EQ(created["parents"], Json::array({"appDataFolder"}));
    EXPECT_EQ(created["mimeType"], "application/json");
    // The lease's data is in its app properties alone; the content is just an empty JSON object.
    EXPECT_EQ(fake().drive_content(first), "{}");

    std::vector<LeaseFile> leases = drive.find_lease_files(std::chrono::milliseconds(5'000));
    ASSERT_EQ(leases.size(), 2u);
    // The order matters, not just the set: the file created first must be listed first.
    EXPECT_EQ(leases[0].id, first);
    EXPECT_EQ(leases[0].app_properties, (AppProperties{{"deviceId", "device-a"}, {"expiresAt", "T1"}}));
    EXPECT_EQ(leases[1].id, second);

    // A rewrite changes the properties it names and keeps the others.
    EXPECT_EQ(drive.write_lease(first, {{"expiresAt", "T2"}}, std::chrono::milliseconds(5'000)), first);
    Json patch = drive_requests("PATCH").back();
    EXPECT_EQ(patch["path"], "/drive/v3/files/" + first);
    // "application/json" is 16 characters long; cutting there lets a charset follow.
    EXPECT_EQ(header_of(patch, "Content-Type").substr(0, 16), "application/json");
    EXPECT_EQ(drive.find_lease_files(std::nullopt)[0].app_properties,
              (AppProperties{{"deviceId", "device-a"}, {"expiresAt", "T2"}}));
    // Comparing the texts gives the order in time only while both have the same width and the same
    // zone.
    EXPECT_GT(drive_file(first)->at("modifiedTime").get<std::string>(),
              created["modifiedTime"].get<std::string>());
}

TEST_F(DriveClientTest, TheSyncFileIsTheFirstOfItsNameWithItsTimeAndProperties) {
    DriveClient drive = client();
    EXPECT_FALSE(drive.sync_file_info());
    EXPECT_EQ(drive_requests("GET").back()["query"]["fields"], "files(id,modifiedTime,appProperties)");

    // A fixed modifiedTime makes the exact instant below checkable: 2026-03-01T10:15:30.250Z is
    // 1'772'360'130 s and 250 ms after 1970.
    Json first = seed_file({{"name", "brindle-sync.json"},
                            {"appProperties", {{"dbVersion", "9"}, {"pushedBy", "Desktop"}}},
                            {"modifiedTime", "2026-03-01T10:15:30.250Z"}});
    // A second file of the same name with other properties: if the client took the last one or
    // mixed the two, "Web" would show up below.
    seed_file({{"name", "brindle-sync.json"}, {"appProperties", {{"pushedBy", "Web"}}}});
    std::optional<SyncFileInfo> info = drive.sync_file_info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, first["id"]);
    EXPECT_EQ(info->modified_time, "2026-03-01T10:15:30.250Z");
    EXPECT_EQ(info->modified_at, 1'772'360'130'250);
    EXPECT_EQ(info->app_properties, (AppProperties{{"dbVersion", "9"}, {"pushedBy", "Desktop"}}));

    fake().reset();
    token = fake().grant_access_token();
    // A file seeded without appProperties must read as an empty map, not as a failure.
    seed_file({{"name", "brindle-sync.json"}});
    EXPECT_TRUE(drive.sync_file_info()->app_properties.empty());
}

TEST_F(DriveClientTest, DeletingRemovesTheFileAndAFileAlreadyGoneIsNoFailure) {
    DriveClient drive = client();
    std::string id = drive.write_lease(std::nullopt, {{"deviceId", "device-a"}}, std::nullopt);
    drive.delete_file(id);
    EXPECT_FALSE(drive_file(id));
    // The client does not remember that the file is gone: the request is sent again, which the
    // count of 2 below proves, and the answer for a missing file is taken as success.
    drive.delete_file(id);
    std::vector<Json> deletions = drive_requests("DELETE");
    ASSERT_EQ(deletions.size(), 2u);
    EXPECT_EQ(deletions[1]["path"], "/drive/v3/files/" + id);
}

// Runs a table of cases, each with one fault or one token problem, and checks the text and kind of
// the Failure that reaches the caller. A fault without "times" hits one request, so the cases that
// use it also prove that the call does not try again: a second try would succeed.
TEST_F(DriveClientTest, EveryFailureHasItsTextAndKind) {
    struct Case {
        const char* name;
        // Null when the case fails because of its token and needs no fault.
        Json failure; // "{id}" in its path stands for the file the case works on
        std::function<void(DriveClient&, const std::string& id, const std::filesystem::path&)> action;
        std::string expected;
        // The default fits the cases where Drive answered with an error status; dropped
        // connections and a missing account set their own kind.
        FailureKind kind = FailureKind::refused_by_service;
        std::string token = "issued"; // "issued", "foreign" (one the fake never issued) or "none"
    };
    auto find = [](DriveClient& drive, const std::string&, const auto&) {
        drive.find_lease_files(std::nullopt);
    };
    // Passes the id of an existing file, so both the session and the chunks go to the upload path
    // that ends in that id, where the faults wait.
    auto upload = [](DriveClient& drive, const std::string& id, const std::filesystem::path& content) {
        drive.upload_sync_file(id, content, {{"dbVersion", "9"}}, nullptr);
    };
    auto download = [](DriveClient& drive, const std::string& id, const std::filesystem::path& content) {
        // Writes beside the content file, which the case was given as its path, and not over it.
        drive.download_sync_file(id, content.string() + ".pulled", nullptr);
    };
    const Case cases[] = {
        {"lease lookup refused",
         {{"path", "/drive/v3/files"}, {"status", 403}},
         find,
         "Drive lease check failed: 403"},
        {"lease rewrite refused",
         {{"path", "/drive/v3/files/{id}"}, {"status", 404}},
         [](DriveClient& drive, const std::string& id, const auto&) {
             drive.write_lease(id, {{"deviceId", "a"}}, std::nullopt);
         },
         "Drive lease write failed: 404"},
        {"lease creation refused",
         {{"path", "/upload/drive/v3/files"}, {"status", 403}},
         [](DriveClient& drive, const std::string&, const auto&) {
             drive.write_lease(std::nullopt, {{"deviceId", "a"}}, std::nullopt);
         },
         "Drive lease create failed: 403"},
        {"sync file lookup refused",
         {{"path", "/drive/v3/files"}, {"status", 500}},
         [](DriveClient& drive, const std::string&, const auto&) { drive.sync_file_info(); },
         "Drive list failed: 500"},
        {"upload session refused",
         {{"path", "/upload/drive/v3/files/{id}"}, {"status", 403}},
         upload,
         "Drive sync push failed: 403"},
        {"chunks refused every time",
         {{"path", "/upload/drive/v3/files/{id}"}, {"method", "PUT"}, {"status", 503}, {"times", -1}},
         upload,
         "Drive sync push failed: 503"},
        {"sessions forgotten every time",
         {{"path", "/upload/drive/v3/files/{id}"}, {"method", "PUT"}, {"status", 404}, {"times", -1}},
         upload,
         "Drive sync push failed: 404"},
        {"download refused",
         {{"path", "/drive/v3/files/{id}"}, {"status", 404}},
         download,
         "Drive sync pull failed: 404"},
        {"download failing every time",
         {{"path", "/drive/v3/files/{id}"}, {"status", 503}, {"times", -1}},
         download,
         "Drive sync pull failed: 503"},
        {"download dropped every time",
         {{"path", "/drive/v3/files/{id}"}, {"mode", "drop"}, {"times", -1}},
         download,
         unreachable_message,
         FailureKind::offline},
        {"deletion refused",
         {{"path", "/drive/v3/files/{id}"}, {"method", "DELETE"}, {"status", 403}},
         [](DriveClient& drive, const std::string& id, const auto&) { drive.delete_file(id); },
         "Drive delete failed: 403"},
        {"connection dropped",
         {{"path", "/drive/v3/files"}, {"mode", "drop"}},
         find,
         unreachable_message,
         FailureKind::offline},
        {"a token Google never issued", nullptr, find, "Drive lease check failed: 401",
         FailureKind::refused_by_service, "foreign"},
        {"no account", nullptr, upload, not_connected_message, FailureKind::failed, "none"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Faults with "times" of -1 do not run out, so without this reset they would reach into
        // later cases.
        fake().reset();
        token = fake().grant_access_token();
        std::string id = seed_file({{"name", "brindle-sync.json"}, {"content", "{\"data\":{}}"}})["id"];
        if (!each.failure.is_null()) {
            // The table is const, so the fault is copied before its "{id}" is replaced by the id
            // the fake has just given out.
            Json failure = each.failure;
            std::string path = failure["path"];
            if (auto at = path.find("{id}"); at != std::string::npos)
                path.replace(at, 4, id);
            failure["path"] = path;
            // The table leaves out "mode" for plain error answers; cases that drop the connection
            // name their own.
            if (!failure.contains("mode"))
                failure["mode"] = "error";
            fake().fail(failure);
        }
        DriveClient drive(std::make_shared<CurlTransport>(), fake().config(),
                          [&]() -> std::string {
                              if (each.token == "none")
                                  throw Failure(not_connected_message);
                              return each.token == "foreign" ? "ya29.not-from-google" : token;
                          },
                          {.attempts = 3, .first_wait = std::chrono::milliseconds(5)});
        Failure failure = failure_of([&] { each.action(drive, id, content_file("{\"data\":{}}")); });
        EXPECT_EQ(failure.what(), each.expected);
        EXPECT_EQ(failure.kind(), each.kind);
    }

    // A network that is down.
    GoogleConfig down = fake().config();
    // Only the base address is changed, on a copy of the configuration, so the client fails to
    // connect at all instead of being dropped by the fake.
    down.api_base = testing::unreachable_base_url();
    DriveClient offline = client_at(down);
    Failure failure = failure_of([&] { offline.sync_file_info(); });
    EXPECT_STREQ(failure.what(), unreachable_message);
    EXPECT_EQ(failure.kind(), FailureKind::offline);
}

TEST_F(DriveClientTest, ALeaseStepSlowerThanItsLimitTimesOut) {
    struct Case {
        const char* name;
        const char* path;
        std::function<void(DriveClient&, const std::string& id)> action;
    };
    // The fake delays its answer by 2.5 s, well over this limit of 1'000 ms, which the expected
    // message shows as "1s".
    const std::chrono::milliseconds limit{1'000};
    const Case cases[] = {
        {"lookup", "/drive/v3/files",
         [&](DriveClient& drive, const std::string&) { drive.find_lease_files(limit); }},
        {"rewrite", "/drive/v3/files/{id}",
         [&](DriveClient& drive, const std::string& id) {
             drive.write_lease(id, {{"deviceId", "a"}}, limit);
         }},
        {"creation", "/upload/drive/v3/files",
         [&](DriveClient& drive, const std::string&) {
             drive.write_lease(std::nullopt, {{"deviceId", "a"}}, limit);
         }},
    };
    DriveClient drive = client();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::string id = seed_file({{"name", "brindle-lease.json"}})["id"];
        std::string path = each.path;
        if (auto at = path.find("{id}"); at != std::string::npos)
            path.replace(at, 4, id);
        // Hits one request only. The lookup after the loop uses the same path as the first case
        // and is quick because that fault is used up.
        fake().fail({{"path", path}, {"mode", "slow"}, {"delay", 2.5}});
        Failure failure = failure_of([&] { each.action(drive, id); });
        EXPECT_STREQ(failure.what(), "Request timed out after 1s");
        EXPECT_EQ(failure.kind(), FailureKind::offline);
    }
    // The limit is Drive's whole answer, not any one step of it: a quick one is no failure.
    EXPECT_NO_THROW(drive.find_lease_files(limit));
}

TEST_F(DriveClientTest, AnUploadGoesInChunksAndResumesWhereDriveSaysAfterADropAndA503) {
    // Without faults this would be three chunks of 8, 8 and 4 MiB.
    const std::int64_t size = 20 * mib;
    const std::string content = patterned_bytes(size, 1);
    // The second chunk's connection drops after 3 MiB of it, which Drive keeps; the first chunk sent
    // from there is answered 503.
    fake().fail({{"path", "/upload/drive/v3/files"},
                 {"method", "PUT"},
                 {"header", {{"Content-Range", "bytes 8388608-"}}},
                 {"mode", "drop"},
                 {"after", 3 * mib}});
    fake().fail({{"path", "/upload/drive/v3/files"},
                 {"method", "PUT"},
                 {"header", {{"Content-Range", "bytes 11534336-"}}},
                 {"mode", "error"},
                 {"status", 503}});
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    DriveClient drive = client();
    SyncFileInfo uploaded = drive.upload_sync_file(
        std::nullopt, content_file(content), {{"dbVersion", "9"}, {"baseline", ""}, {"pushedBy", "Desktop"}},
        [&](std::int64_t done, std::int64_t total) {
            progress.emplace_back(done, total);
            return true;
        });

    Json start = drive_requests("POST").back();
    EXPECT_EQ(start["path"], "/upload/drive/v3/files");
    EXPECT_EQ(start["query"]["uploadType"], "resumable");
    EXPECT_EQ(header_of(start, "X-Upload-Content-Type"), "text/json");
    EXPECT_EQ(header_of(start, "X-Upload-Content-Length"), "20971520");
    std::vector<std::string> ranges;
    for (const Json& put : drive_requests("PUT"))
        ranges.push_back(header_of(put, "Content-Range"));
    EXPECT_EQ(ranges, (std::vector<std::string>{
                          "bytes 0-8388607/20971520",
                          "bytes 8388608-16777215/20971520",  // dropped after 3 MiB
                          "bytes */20971520",                 // Drive keeps 11 MiB
                          "bytes 11534336-19922943/20971520", // 503
                          "bytes */20971520",
                          "bytes 11534336-19922943/20971520",
                          "bytes 19922944-20971519/20971520",
                      }));

    Json kept = *drive_file(uploaded.id);
    EXPECT_EQ(kept["name"], "brindle-sync.json");
    EXPECT_EQ(kept["parents"], Json::array({"appDataFolder"}));
    EXPECT_EQ(kept["mimeType"], "text/json");
    EXPECT_EQ(kept["modifiedTime"], uploaded.modified_time);
    EXPECT_EQ(uploaded.modified_at, parse_rfc3339(uploaded.modified_time));
    // The empty "baseline" must come back as a property with an empty value, not be left out.
    EXPECT_EQ(uploaded.app_properties,
              (AppProperties{{"dbVersion", "9"}, {"baseline", ""}, {"pushedBy", "Desktop"}}));
    // EXPECT_EQ would print both 20 MiB strings on a mismatch.
    EXPECT_TRUE(fake().drive_content(uploaded.id) == content);

    // back() on an empty vector is undefined, so the test has to stop here if progress was never
    // called.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(size, size));
    // Checks that `done` stays within the size, but does not ask that it rises from one call to
    // the next.
    for (const auto& [done, total] : progress) {
        EXPECT_EQ(total, size);
        EXPECT_LE(done, size);
    }
}

TEST_F(DriveClientTest, AnUploadToTheSyncFileReplacesItsContentAndMergesItsProperties) {
    DriveClient drive = client();
    SyncFileInfo first = drive.upload_sync_file(std::nullopt, content_file(patterned_bytes(3 * mib, 2)),
                                                {{"dbVersion", "9"}, {"baseline", "old"}}, nullptr);
    // Needs two chunks, 8 MiB and then 1 MiB + 5 bytes, so the last one is not a multiple of 256
    // KiB.
    const std::string second_content = patterned_bytes(9 * mib + 5, 3);
    SyncFileInfo second =
        drive.upload_sync_file(first.id, content_file(second_content), {{"baseline", "new"}}, nullptr);

    EXPECT_EQ(second.id, first.id);
    EXPECT_GT(second.modified_at, first.modified_at);
    // "dbVersion" was sent only by the first upload and has to survive the second, which names
    // "baseline" alone.
    EXPECT_EQ(second.app_properties, (AppProperties{{"dbVersion", "9"}, {"baseline", "new"}}));
    Json start = drive_requests("PATCH").back();
    EXPECT_EQ(start["path"], "/upload/drive/v3/files/" + first.id);
    EXPECT_EQ(start["query"]["uploadType"], "resumable");
    EXPECT_EQ(fake().drive_files().size(), 1u);
    EXPECT_TRUE(fake().drive_content(first.id) == second_content);
}

TEST_F(DriveClientTest, AnUploadWhoseSessionDriveForgotStartsAgain) {
    const std::string content = patterned_bytes(10 * mib, 4);
    // The second chunk, 2 MiB from byte 8388608, is told that the session is gone.
    fake().fail({{"path", "/upload/drive/v3/files"},
                 {"method", "PUT"},
                 {"header", {{"Content-Range", "bytes 8388608-"}}},
                 {"mode", "error"},
                 {"status", 410}});
    DriveClient drive = client();
    SyncFileInfo uploaded = drive.upload_sync_file(std::nullopt, content_file(content), {}, nullptr);
    // One POST for each session. The new session holds none of the old bytes, so the content
    // matches only if sending starts again at 0, and the abandoned session leaves no file behind.
    EXPECT_EQ(drive_requests("POST").size(), 2u);
    EXPECT_EQ(fake().drive_files().size(), 1u);
    EXPECT_TRUE(fake().drive_content(uploaded.id) == content);
}

TEST_F(DriveClientTest, AnEmptyFileUploadsToo) {
    // Zero bytes have no first and last byte for a Content-Range to name, so this upload cannot be
    // sent as an ordinary chunk.
    SyncFileInfo uploaded = client().upload_sync_file(std::nullopt, content_file(""), {}, nullptr);
    // Drive writes 64-bit numbers such as a file's size as strings in JSON.
    EXPECT_EQ(drive_file(uploaded.id)->at("size"), "0");
}

TEST_F(DriveClientTest, ADownloadStreamsIntoTheFileAndGoesOnFromWhereItDropped) {
    DriveClient drive = client();
    const std::string content = patterned_bytes(3 * mib + 17, 5);
    SyncFileInfo uploaded = drive.upload_sync_file(std::nullopt, content_file(content), {}, nullptr);
    fake().fail({{"path", "/drive/v3/files/" + uploaded.id}, {"mode", "drop"}, {"after", mib}});
    auto into = directory / "pulled.json";
    // At 5 MiB the old content is longer than the 3 MiB + 17 bytes to come, so a file that was
    // overwritten but not cut short would keep a tail of 'x'.
    write_file(into, std::string(5 * mib, 'x')); // what was there goes
    std::pair<std::int64_t, std::int64_t> last;
    drive.download_sync_file(uploaded.id, into, [&](std::int64_t done, std::int64_t total) {
        last = {done, total};
        return true;
    });

    EXPECT_TRUE(read_file(into) == content);
    const auto size = static_cast<std::int64_t>(content.size());
    // The total must still be the whole size after going on, not the 2 MiB + 17 bytes that the
    // second request had left to fetch.
    EXPECT_EQ(last, std::make_pair(size, size));
    std::vector<Json> gets = drive_requests("GET");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0]["query"]["alt"], "media");
    EXPECT_EQ(header_of(gets[0], "Range"), "");
    // The drop came after 1 MiB, that is bytes 0 to 1048575, so the next byte wanted is 1048576.
    EXPECT_EQ(header_of(gets[1], "Range"), "bytes=1048576-");
    // The pulled file must be readable and writable by its owner and by nobody else.
    EXPECT_EQ(std::filesystem::status(into).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(DriveClientTest, ATransferToldToStopFailsAsCancelled) {
    DriveClient drive = client();
    // Returning false means stop, here from 2 MiB on. The 12 MiB upload needs two chunks, so it is
    // told to stop before its last one even if progress comes only once per chunk.
    auto stop_early = [](std::int64_t done, std::int64_t) { return done < 2 * mib; };
    Failure upload = failure_of([&] {
        drive.upload_sync_file(std::nullopt, content_file(patterned_bytes(12 * mib, 6)), {}, stop_early);
    });
    EXPECT_STREQ(upload.what(), cancelled_message);
    // A cancelled upload must leave no file, not even a partial one.
    EXPECT_TRUE(fake().drive_files().empty());

    SyncFileInfo uploaded =
        drive.upload_sync_file(std::nullopt, content_file(patterned_bytes(12 * mib, 7)), {}, nullptr);
    Failure download =
        failure_of([&] { drive.download_sync_file(uploaded.id, directory / "pulled.json", stop_early); });
    EXPECT_STREQ(download.what(), cancelled_message);
}

// Drive limits each app property to 124 bytes of UTF-8, key and value together.
TEST_F(DriveClientTest, AppPropertiesOverTheirLimitAreRefused) {
    const std::string key = "baseline"; // 8 bytes
    std::string fits;                   // 116 bytes in 58 characters
    for (int i = 0; i < 58; ++i)
        fits += "\u00e9";
    // "baseline" with `fits` is 8 + 58 * 2 = 124 bytes, exactly the limit; one more ASCII
    // character makes 125. Counted in characters it would be only 67, so the limit must be counted
    // in bytes.
    const std::string over = fits + "!";
    DriveClient drive = client();
    std::string lease = drive.write_lease(std::nullopt, {{key, fits}}, std::nullopt);
    EXPECT_NO_THROW(drive.write_lease(lease, {{key, fits}}, std::nullopt));
    SyncFileInfo pushed = drive.upload_sync_file(std::nullopt, content_file("{}"), {{key, fits}}, nullptr);
    EXPECT_EQ(pushed.app_properties.at(key), fits);

    EXPECT_STREQ(failure_of([&] {
                     drive.write_lease(std::nullopt, {{key, over}}, std::nullopt);
                 }).what(),
                 "Drive lease create failed: 400");
    EXPECT_STREQ(failure_of([&] {
                     drive.write_lease(lease, {{key, over}}, std::nullopt);
                 }).what(),
                 "Drive lease write failed: 400");
    EXPECT_STREQ(failure_of([&] {
                     drive.upload_sync_file(pushed.id, content_file("{}"), {{key, over}}, nullptr);
                 }).what(),
                 "Drive sync push failed: 400");
    // The refused upload must leave the properties of the existing file as they were.
    EXPECT_EQ(drive_file(pushed.id)->at("appProperties")[key], fits);
}

// The fake holds Drive's limit on uploads in one request, which the sync file outgrows.
TEST_F(DriveClientTest, TheFakeRefusesUploadsInOneRequestAbove5MB) {
    // Sends the request directly, because DriveClient's own uploads are resumable and would not
    // reach this limit.
    CurlTransport transport;
    for (std::int64_t size : {5 * mib, 5 * mib + 1}) {
        SCOPED_TRACE(size);
        HttpRequest request;
        request.method = "POST";
        request.url = fake().base_url() + "/upload/drive/v3/files?uploadType=multipart";
        request.headers = {{"Authorization", "Bearer " + token},
                           {"Content-Type", "multipart/related; boundary=part"}};
        request.body = "--part\r\nContent-Type: application/json\r\n\r\n{\"name\":\"big.json\"}\r\n--part\r\n"
                       "Content-Type: text/json\r\n\r\n" +
                       std::string(static_cast<std::size_t>(size), ' ') + "\r\n--part--\r\n";
        // At exactly 5 MiB of content the whole body is already larger because of the part
        // headers, yet 200 is expected: the limit counts the content part, not the request. One
        // byte more gives 413.
        EXPECT_EQ(transport.send(request).status, size > 5 * mib ? 413 : 200);
    }
}

TEST(Rfc3339, ReadsDrivesTimesAndRefusesOtherText) {
    struct Case {
        const char* text;
        std::optional<Instant> expected;
    };
    // The fraction is read as a decimal, so ".2" is 200 ms and not 2. Offsets are taken off: 01:30
    // at +01:30 and 23:00 the day before at -01:00 are both midnight UTC. Refused are a 29
    // February outside a leap year, a space in place of the "T", hour 24, a missing zone, a dot
    // without digits and empty text.
    const Case cases[] = {
        {"2026-01-01T00:00:00Z", 1'767'225'600'000},      {"2026-01-01T00:00:00.250Z", 1'767'225'600'250},
        {"2026-01-01T00:00:00.2Z", 1'767'225'600'200},    {"2026-01-01T01:30:00+01:30", 1'767'225'600'000},
        {"2025-12-31T23:00:00-01:00", 1'767'225'600'000}, {"2024-02-29T12:00:00.000Z", 1'709'208'000'000},
        {"2026-02-29T12:00:00Z", std::nullopt},           {"2026-01-01 00:00:00Z", std::nullopt},
        {"2026-01-01T24:00:00Z", std::nullopt},           {"2026-01-01T00:00:00", std::nullopt},
        {"2026-01-01T00:00:00.Z", std::nullopt},          {"", std::nullopt},
    };
    for (const Case& each : cases)
        EXPECT_EQ(parse_rfc3339(each.text), each.expected) << each.text;
}

} // namespace
} // namespace brindle
