/*
 * Drives the upload routes over HTTP against a live server: backups checked and restored, CSV
 * files imported, a receipt image made. Routes that start work answer with a job, which follow_job
 * polls until it stops running; a check's result carries a token that the restore or import
 * request then names. The fixture seeds a store, captures the bytes given to the receipt callback,
 * and lists leftover files in the data directory, so tests can compare the state before and after
 * each step.
 */
#include "core/audit/audit_log.h"
#include "core/exchange/export_document.h"
#include "server/testing/live_server.h"

#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>

namespace brindle {

namespace {

using testing::LiveServer;
using testing::RawAnswer;
using testing::RawConnection;

void add_client(Store& store, const std::string& id, const std::string& name) {
    store.put("clients", Json{{"id", id},
                              {"name", name},
                              {"contacts", Json::array()},
                              {"hourlyRates", Json::array({Json{{"id", "r"}, {"rateInPence", 5000}}})}});
}

// An export document of a store holding two clients and a time entry.
std::string backup_document() {
    // Locals are destroyed in reverse order, so the store goes before the directory its file lies
    // in.
    brindle::testing::TemporaryDirectory directory;
    FixedClock clock{LiveServer::march_6_2025};
    auto store = Store::open(directory / "brindle.db", clock);
    // These names differ from the fixture's client, so a list of clients shows whether the old or
    // the restored data is in place.
    add_client(*store, "c1", "Restored One");
    add_client(*store, "c2", "Restored Two");
    store->put("timeEntries",
               Json{{"id", "t1"}, {"clientId", "c1"}, {"minutes", 60}, {"description", "Work"}});
    return export_store_text(*store);
}

// Follows the job a route started to its end; answers its last state.
Json follow_job(const LiveServer& server, const RawAnswer& started) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // answer one.
    EXPECT_EQ(started.status, 202) << started.body;
    // A JSON object without "job" gives an empty job here, so the loop below does not run and the
    // caller's own status check fails.
    Json job = Json::parse(started.body, nullptr, false).value("job", Json::object());
    // A job that never ends is answered still "running" after 30 seconds, which fails the caller's
    // comparison instead of hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (job.value("status", "") == "running" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        job = Json::parse(server.get("/api/jobs/" + job["id"].get<std::string>()).body);
    }
    return job;
}

// A server whose store holds one client of its own, with a receipt maker that records what it was given.
class UploadRoutes : public ::testing::Test {
  protected:
    // The mutex and the bytes are declared before the server, so they are destroyed after it; the
    // server's callback reaches both through `this`.
    std::mutex mutex;
    std::string receipt_bytes;
    LiveServer server{[](Store& store) {
                          add_client(store, "old", "Before the restore");
                          // The CSV test later imports a time entry dated 2023-06-05, which falls
                          // in this year, to have the import refused.
                          store.put("closedYears", Json{{"id", "2023/24"}});
                      },
                      [this](ServerOptions& options) {
                          options.make_receipt_image = [this](std::string_view file) {
                              std::lock_guard lock(mutex);
                              // Copied, because the view need not stay valid after the callback
                              // returns.
                              receipt_bytes = std::string(file);
                              return ReceiptImage{"data:image/jpeg;base64,AAAA", 12, 34};
                          };
                      }};

    Json follow(const RawAnswer& started) { return follow_job(server, started); }

    // The files of uploads and of the work they started still in the data directory.
    std::vector<std::string> work_files() const {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(server.data_directory())) {
            std::string name = item.path().filename().string();
            // Other files in the data directory, such as the store's own, are passed over; a new
            // kind of work file needs its prefix added here, or the tests would not see it left
            // behind.
            if (name.starts_with("upload-") || name.starts_with("restore-") || name.starts_with("import-"))
                names.push_back(name);
        }
        // A directory is listed in no set order, so the names are sorted to compare equal from run
        // to run.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> client_names() {
        std::vector<std::string> names;
        Json list = Json::parse(server.get("/api/clients").body);
        for (const auto& client : list["clients"])
            names.push_back(client["name"]);
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

// The uploaded file is checked by a job, kept as restore-pending.json, and restored by a second job that
// replaces the store and tells every window; nothing of the upload is left.
TEST_F(UploadRoutes, ABackupIsCheckedThenRestoredByJobs) {
    // Opened before any job is started, so that this window is already listening when the restore
    // announces the replaced store.
    RawConnection events(server.port());
    events.send("GET /api/events HTTP/1.1\r\n" + server.sign_in() + "\r\n");
    std::string document = backup_document();

    Json checked = follow(server.request("POST", "/api/backups/restore/check?name=mine.json", document));
    ASSERT_EQ(checked["status"], "succeeded") << checked.dump();
    EXPECT_EQ(checked["kind"], "restore-check");
    EXPECT_EQ(checked["unit"], "bytes");
    // Progress is counted in bytes of the uploaded document, so a finished check has `done` equal
    // to `total`.
    EXPECT_EQ(checked["done"], document.size());
    EXPECT_EQ(checked["total"], document.size());
    // Two clients and one time entry are what backup_document stored; kinds it has none of are
    // still reported, as 0.
    const Json expected_counts{
        {"clients", 2}, {"timeEntries", 1}, {"mileageEntries", 0}, {"invoices", 0}, {"expenses", 0}};
    EXPECT_EQ(checked["result"]["counts"], expected_counts);
    EXPECT_EQ(work_files(), std::vector<std::string>{"restore-pending.json"});
    std::string token = checked["result"]["token"];

    // Without "confirm" the request is refused before any job starts. The token survives the
    // refusal: the confirmed request below uses the same one.
    RawAnswer unconfirmed = server.request("POST", "/api/backups/restore", Json{{"token", token}}.dump());
    EXPECT_EQ(unconfirmed.status, 400);
    EXPECT_EQ(client_names(), std::vector<std::string>{"Before the restore"});

    Json restored = follow(server.request("POST", "/api/backups/restore",
                                          Json{{"token", token}, {"confirm", "RESTORE"}}.dump()));
    ASSERT_EQ(restored["status"], "succeeded") << restored.dump();
    EXPECT_EQ(restored["kind"], "restore");
    EXPECT_EQ(restored["phase"], "Replacing your data");
    // The inner parentheses keep the comma within the braces from splitting the macro's arguments.
    EXPECT_EQ(restored["result"], (Json{{"counts", expected_counts}}));
    EXPECT_EQ(client_names(), (std::vector<std::string>{"Restored One", "Restored Two"}));
    EXPECT_EQ(work_files(), std::vector<std::string>{});

    // The event can reach this connection later than the job is seen to finish, so the test keeps
    // looking for up to five seconds, in rounds of 20 milliseconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (events.pending().find("event: replaced\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        events.closed_within(std::chrono::milliseconds(20));
    EXPECT_NE(events.pending().find("event: replaced\n"), std::string::npos);

    // The token named one file, restored once.
    RawAnswer again =
        server.request("POST", "/api/backups/restore", Json{{"token", token}, {"confirm", "RESTORE"}}.dump());
    EXPECT_EQ(again.status, 400);
    EXPECT_NE(again.body.find("Choose the backup file again."), std::string::npos);
}

// A file the checks refuse ends its job failed with their message and keeps nothing; a new check drops
// the file an earlier one kept, so the earlier token no longer restores.
TEST_F(UploadRoutes, ARefusedOrReplacedCheckKeepsNothing) {
    std::string document = backup_document();
    // `what` labels the case in a failure's output, and `message` is only the start of the
    // expected error, so any detail after it is free to change.
    struct Case {
        const char* what;
        std::string body;
        std::string message;
    };
    const Case refused[] = {
        {"not a backup", R"({"hello":"world"})", "Given file is not a dexie export"},
        {"empty", "", "The export file is not valid JSON"},
        {"cut short", document.substr(0, document.size() / 2), "The export file is not valid JSON"},
    };
    for (const auto& c : refused) {
        // follow expects a 202 even for these bodies, the empty one included: the route accepts
        // the upload, and it is the job that refuses it.
        Json job = follow(server.request("POST", "/api/backups/restore/check", c.body));
        EXPECT_EQ(job["status"], "failed") << c.what;
        EXPECT_EQ(job["error"]["code"], "failed") << c.what;
        EXPECT_TRUE(job["error"]["message"].get<std::string>().starts_with(c.message))
            << c.what << ": " << job;
        EXPECT_EQ(work_files(), std::vector<std::string>{}) << c.what;
    }

    // Both checks get the same bytes, so the refusal of the first token below shows that a token
    // stands for one check and not for the content.
    Json first = follow(server.request("POST", "/api/backups/restore/check", document));
    Json second = follow(server.request("POST", "/api/backups/restore/check", document));
    ASSERT_EQ(second["status"], "succeeded");
    EXPECT_EQ(work_files(), std::vector<std::string>{"restore-pending.json"});
    RawAnswer stale =
        server.request("POST", "/api/backups/restore",
                       Json{{"token", first["result"]["token"]}, {"confirm", "RESTORE"}}.dump());
    EXPECT_EQ(stale.status, 400);
    EXPECT_EQ(client_names(), std::vector<std::string>{"Before the restore"});
}

// A chosen CSV file is checked by one job and imported by another; the file goes once it is read.
// The audit log records work already done: with a directory where its file should be, a restore still
// succeeds and a backup download arrives whole; only the audit screen says the log cannot be read.
TEST(UploadRoutesWithoutAuditLog, ARestoreAndABackupDownloadSucceed) {
    // A directory at this path cannot be opened as a file whatever the user's permissions, so the
    // log fails even for a test run as root. The empty first argument leaves out the fixture's
    // seeding of the store.
    LiveServer server{{}, [](ServerOptions& options) {
                          std::filesystem::create_directory(audit_store_file(options.data_directory));
                      }};
    Json checked =
        follow_job(server, server.request("POST", "/api/backups/restore/check", backup_document()));
    ASSERT_EQ(checked["status"], "succeeded") << checked.dump();
    Json restored = follow_job(
        server, server.request("POST", "/api/backups/restore",
                               Json{{"token", checked["result"]["token"]}, {"confirm", "RESTORE"}}.dump()));
    EXPECT_EQ(restored["status"], "succeeded") << restored.dump();

    RawAnswer download = server.get("/api/backups/file");
    ASSERT_EQ(download.status, 200);
    // Parsing without exceptions turns a download cut short into a discarded value, which is not
    // an object, so the assertion below fails and prints the size received.
    Json document = Json::parse(download.body, nullptr, false);
    ASSERT_TRUE(document.is_object()) << download.body.size();
    // This client comes only from backup_document, so finding it shows that the download was made
    // from the restored store.
    EXPECT_NE(download.body.find("Restored Two"), std::string::npos);

    RawAnswer screen = server.get("/api/audit");
    EXPECT_NE(screen.status, 200);
    EXPECT_NE(screen.body.find("The audit log could not be opened"), std::string::npos) << screen.body;
}

// Follows a CSV file from check to import, then tries the edges: a token used twice, an import
// refused twice, a workbook in place of a CSV file, and a kind of import that does not exist. The
// order matters, since the time entry names the client that the first import created.
TEST_F(UploadRoutes, ACsvFileIsCheckedAndImportedByJobs) {
    std::string file = "Name,Address Line 1,Town,Postcode,Rate 1 Description,Rate 1 (£)\r\n"
                       "New Client,1 High Street,Leeds,LS1 1AA,Standard,50.00\r\n";
    Json checked = follow(server.request("POST", "/api/import/clients/check", file));
    ASSERT_EQ(checked["status"], "succeeded") << checked.dump();
    EXPECT_EQ(checked["kind"], "csv-check");
    EXPECT_EQ(checked["result"]["valid"], 1);
    // Unlike a backup check, which leaves restore-pending.json, a CSV check leaves no file; the
    // import needs only the token.
    EXPECT_EQ(work_files(), std::vector<std::string>{});

    Json imported = follow(
        server.request("POST", "/api/import/run/" + checked["result"]["token"].get<std::string>(), "{}"));
    ASSERT_EQ(imported["status"], "succeeded") << imported.dump();
    EXPECT_EQ(imported["kind"], "csv-import");
    EXPECT_TRUE(imported["result"]["message"].get<std::string>().starts_with("Imported 1 "));
    EXPECT_EQ(client_names(), (std::vector<std::string>{"Before the restore", "New Client"}));

    // A successful import uses up its token, so the second run gets a 404 at once and no job.
    RawAnswer twice =
        server.request("POST", "/api/import/run/" + checked["result"]["token"].get<std::string>(), "{}");
    EXPECT_EQ(twice.status, 404);

    // Records an import refused stay for another try.
    Json closed_year = follow(server.request("POST", "/api/import/time/check",
                                             "Date,Client,Description,Hours,Rate (£)\r\n"
                                             "2023-06-05,New Client,Work,1.5,50.00\r\n"));
    // The check accepts the row, so the refusals that follow come from the import job and not from
    // parsing.
    ASSERT_EQ(closed_year["result"]["valid"], 1) << closed_year.dump();
    std::string run = "/api/import/run/" + closed_year["result"]["token"].get<std::string>();
    // Two attempts show that the token outlives a refusal: had the first used it up, the second
    // would answer 404, as above, and follow would report that it is not 202.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Json refused = follow(server.request("POST", run, "{}"));
        EXPECT_EQ(refused["status"], "failed") << attempt;
        EXPECT_EQ(refused["error"]["code"], "invalid") << attempt;
    }

    // The text begins like a ZIP file, the container of current spreadsheet workbooks. Its job
    // ends with the code "invalid", where a refused backup gives "failed".
    Json workbook =
        follow(server.request("POST", "/api/import/clients/check", std::string("PK\x03\x04rest", 8)));
    EXPECT_EQ(workbook["status"], "failed");
    EXPECT_EQ(workbook["error"]["code"], "invalid");
    EXPECT_EQ(work_files(), std::vector<std::string>{});
    // An unknown kind in the path is answered directly, without a job.
    EXPECT_EQ(server.request("POST", "/api/import/nothing/check", file).status, 404);
}

// The receipt maker gets the photo's bytes from the uploaded file, which is gone once it answered.
TEST_F(UploadRoutes, AReceiptIsMadeFromTheUploadedFile) {
    // The length is given because the data holds zero bytes: read as a C string, it would end
    // after 4 bytes instead of 16.
    std::string photo("\xFF\xD8\xFF\xE0\0\x10JFIF\0photo", 16);
    RawAnswer answer = server.request("POST", "/api/expenses/receipt", photo);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(Json::parse(answer.body),
              (Json{{"dataUrl", "data:image/jpeg;base64,AAAA"}, {"width", 12}, {"height", 34}}));
    {
        // The callback may have run on a thread of the server, so the bytes are read under the
        // lock they were written under.
        std::lock_guard lock(mutex);
        EXPECT_EQ(receipt_bytes, photo);
    }
    EXPECT_EQ(work_files(), std::vector<std::string>{});

    // Only headers are sent, declaring one byte more than the limit, and no body follows. The 413
    // therefore has to come from Content-Length alone, before anything is received; a server that
    // waited for the body would not answer.
    RawConnection large(server.port());
    large.send("POST /api/expenses/receipt HTTP/1.1\r\n" + server.sign_in() +
               "Sec-Fetch-Site: same-origin\r\nContent-Length: " + std::to_string(largest_receipt_bytes + 1) +
               "\r\n\r\n");
    RawAnswer too_large = large.read();
    EXPECT_EQ(too_large.status, 413);
    EXPECT_NE(too_large.body.find(std::string(receipt_file_too_large_message)), std::string::npos);
}

} // namespace brindle
