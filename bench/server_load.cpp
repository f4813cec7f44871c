// Load on the local server: keep-alive clients doing what screens do (views and saves) while many
// event streams stay open. Prints the figures and exits non-zero when a request went unanswered, the
// 99th percentile reached 50 ms, an acknowledged save is missing afterwards, or memory kept growing.
//
//   server_load [--seconds N] [--clients N] [--streams N] [--save-every N] [--address URL]
//
// Each load client adds one client of its own, then saves it again under a new name every N-th
// request (10; 0 for views only): the writes of people editing their records, over a store that
// stays the size a business has rather than growing by a client per save.
//
// Without --address it runs the server in this process on a fresh data directory; with the address
// `brindle serve` prints it drives that server instead (memory is then not measured here).
#include "bench/number_text.h"
#include "core/base/clock.h"
#include "server/brindle_server.h"
#include "server/testing/raw_client.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using brindle::testing::RawAnswer;
using brindle::testing::RawConnection;
using Clock = std::chrono::steady_clock;

struct Options {
    int seconds = 30;
    int clients = 50;
    int streams = 200;
    int save_every = 10;
    std::string address;
};

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        std::string value = argv[i + 1];
        if (name == "--seconds")
            options.seconds = std::atoi(value.c_str());
        else if (name == "--clients")
            options.clients = std::atoi(value.c_str());
        else if (name == "--streams")
            options.streams = std::atoi(value.c_str());
        else if (name == "--save-every")
            options.save_every = std::atoi(value.c_str());
        else if (name == "--address")
            options.address = value;
    }
    return options;
}

long resident_kilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::atol(line.c_str() + 6);
    return 0;
}

// The name of each client in the client list, by id.
std::map<std::string, std::string> client_names(const nlohmann::json& list) {
    std::map<std::string, std::string> names;
    if (list.contains("clients"))
        for (const auto& client : list["clients"])
            names[client.value("id", "")] = client.value("name", "");
    return names;
}

struct Target {
    int port = 0;
    std::string token;

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    // A browser's sign-in: its own session cookie.
    std::string sign_in() const {
        RawConnection connection(port);
        connection.send("GET /?token=" + token + " HTTP/1.1\r\nHost: " + host() +
                        "\r\nConnection: close\r\n\r\n");
        std::string set_cookie = connection.read().headers["set-cookie"];
        return set_cookie.substr(0, set_cookie.find(';'));
    }

    std::string request(const std::string& cookie, const std::string& method, const std::string& target,
                        const std::string& body = "") const {
        std::string text =
            method + " " + target + " HTTP/1.1\r\nHost: " + host() + "\r\nCookie: " + cookie + "\r\n";
        if (method != "GET")
            text += "Origin: http://" + host() +
                    "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n";
        return text + "\r\n" + body;
    }
};

struct Results {
    std::mutex mutex;
    std::vector<double> milliseconds;
    long saves = 0;
    // The last name acknowledged for each load client's own client.
    std::map<std::string, std::string> saved_names;
    long unanswered = 0;
    long failed = 0;
};

void run_client(const Target& target, int number, int save_every, Clock::time_point end, Results& results) {
    std::string cookie = target.sign_in();
    const char* views[] = {"/api/frame", "/api/log", "/api/clients", "/api/log/history?limit=20"};
    std::vector<double> times;
    long saves = 0;
    std::string id;
    std::string saved_name;
    long unanswered = 0;
    long failed = 0;
    auto connection = std::make_unique<RawConnection>(target.port);
    // A save is the client form the page fetches, filled in: first added, then saved again.
    connection->send(target.request(cookie, "GET", "/api/clients/new"));
    nlohmann::json form = nlohmann::json::parse(connection->read().body, nullptr, false);
    for (auto& rate : form["rates"])
        rate["amount"] = "50.00";
    for (long i = 0; Clock::now() < end; ++i) {
        bool save = save_every > 0 && i % save_every == save_every - 1;
        std::string name = "Load " + std::to_string(number) + "-" + std::to_string(i);
        if (save)
            form["name"] = name;
        std::string raw = !save        ? target.request(cookie, "GET", views[i % 4])
                          : id.empty() ? target.request(cookie, "POST", "/api/clients", form.dump())
                                       : target.request(cookie, "PUT", "/api/clients/" + id, form.dump());
        auto started = Clock::now();
        RawAnswer answer;
        if (connection->send(raw))
            answer = connection->read(std::chrono::seconds(10));
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (answer.status == 0) {
            ++unanswered;
            connection = std::make_unique<RawConnection>(target.port);
            continue;
        }
        if (answer.status != 200) {
            ++failed;
            continue;
        }
        if (save) {
            ++saves;
            id = nlohmann::json::parse(answer.body, nullptr, false).value("id", "");
            saved_name = name;
        }
        if (answer.headers["connection"] == "close")
            connection = std::make_unique<RawConnection>(target.port);
    }
    std::lock_guard lock(results.mutex);
    results.milliseconds.insert(results.milliseconds.end(), times.begin(), times.end());
    results.saves += saves;
    if (!id.empty())
        results.saved_names[id] = saved_name;
    results.unanswered += unanswered;
    results.failed += failed;
}

} // namespace

int main(int argc, char** argv) {
    Options options = read_options(argc, argv);
    Target target;
    std::unique_ptr<brindle::BrindleServer> server;
    std::thread server_thread;
    brindle::SystemClock clock;
    std::string directory;
    if (options.address.empty()) {
        char pattern[] = "/tmp/brindle-load-XXXXXX";
        directory = ::mkdtemp(pattern);
        server = std::make_unique<brindle::BrindleServer>(brindle::ServerOptions{directory, 0}, clock);
        server->start();
        server_thread = std::thread([&] { server->run(); });
        options.address = server->address();
    }
    std::string_view address = options.address;
    auto port_at = address.find(':', 7) + 1;
    std::from_chars(address.data() + port_at, address.data() + address.size(), target.port);
    target.token = std::string(address.substr(address.find("token=") + 6));

    // The streams: a few per browser session, as open tabs hold them, read by one thread.
    std::list<RawConnection> streams;
    std::vector<std::string> stream_cookies;
    for (int i = 0; i < options.streams; ++i) {
        if (i % 4 == 0)
            stream_cookies.push_back(target.sign_in());
        streams.emplace_back(target.port).send(target.request(stream_cookies.back(), "GET", "/api/events"));
    }
    // One thread waits on every stream at once and counts what each receives: its bytes and the
    // change events, which every save must bring to every stream.
    std::atomic<bool> running = true;
    long stream_bytes = 0;
    std::vector<long> stream_changes(streams.size(), 0);
    auto read_streams = [&](int timeout_ms) {
        std::vector<pollfd> wanted;
        for (auto& stream : streams)
            wanted.push_back(pollfd{stream.closed() ? -1 : stream.descriptor(), POLLIN, 0});
        if (::poll(wanted.data(), wanted.size(), timeout_ms) <= 0)
            return;
        std::size_t i = 0;
        for (auto& stream : streams) {
            if (wanted[i].revents != 0) {
                stream_bytes += static_cast<long>(stream.receive_ready());
                // Whole events only: a partial one stays for the next read.
                std::string& text = stream.pending();
                std::size_t end;
                while ((end = text.find("\n\n")) != std::string::npos) {
                    if (text.compare(0, 13, "event: change") == 0)
                        ++stream_changes[i];
                    text.erase(0, end + 2);
                }
            }
            ++i;
        }
    };
    std::thread stream_reader([&] {
        while (running)
            read_streams(100);
    });

    Results results;
    auto started = Clock::now();
    // Memory is compared between the end of the first quarter and the end: a leak shows as growth.
    long early_memory = 0;
    auto end = started + std::chrono::seconds(options.seconds);
    std::vector<std::thread> clients;
    for (int i = 0; i < options.clients; ++i)
        clients.emplace_back(run_client, std::cref(target), i, options.save_every, end, std::ref(results));
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds) / 4);
    early_memory = resident_kilobytes();
    for (auto& client : clients)
        client.join();
    long late_memory = resident_kilobytes();
    // The last saves' events are on their way.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    running = false;
    stream_reader.join();
    read_streams(0);
    long streams_missing_changes =
        results.saves == 0 ? 0 : std::count(stream_changes.begin(), stream_changes.end(), 0);
    long open_streams = 0;
    for (auto& stream : streams)
        open_streams += stream.closed_within(std::chrono::milliseconds(1)) ? 0 : 1;

    // Every acknowledged save must be there.
    std::string cookie = target.sign_in();
    RawConnection check(target.port);
    check.send(target.request(cookie, "GET", "/api/clients"));
    auto stored =
        client_names(nlohmann::json::parse(check.read(std::chrono::seconds(30)).body, nullptr, false));
    long lost = std::count_if(results.saved_names.begin(), results.saved_names.end(),
                              [&](const auto& saved) { return stored[saved.first] != saved.second; });

    auto& times = results.milliseconds;
    std::sort(times.begin(), times.end());
    auto percentile = [&](double p) {
        return times.empty() ? 0.0
                             : times[std::min(times.size() - 1, static_cast<std::size_t>(p * times.size()))];
    };
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    using brindle::bench::fixed;
    std::printf("requests %zu (%s/s), unanswered %ld, refused %ld\n", times.size(),
                fixed(static_cast<double>(times.size()) / seconds, 0).c_str(), results.unanswered,
                results.failed);
    std::printf("latency ms: p50 %s  p90 %s  p99 %s  max %s\n", fixed(percentile(0.5), 3).c_str(),
                fixed(percentile(0.9), 3).c_str(), fixed(percentile(0.99), 3).c_str(),
                fixed(times.empty() ? 0.0 : times.back(), 3).c_str());
    std::printf("saves acknowledged %ld, lost %ld\n", results.saves, lost);
    std::printf("streams open at the end %ld of %d, %ld bytes received, %ld without a change event\n",
                open_streams, options.streams, stream_bytes, streams_missing_changes);
    if (server)
        std::printf("resident memory: %ld kB after a quarter, %ld kB at the end\n", early_memory,
                    late_memory);

    bool memory_grew = server && late_memory > early_memory + 64 * 1024;
    bool passed = results.unanswered == 0 && results.failed == 0 && lost == 0 && percentile(0.99) < 50.0 &&
                  !memory_grew && open_streams == options.streams && streams_missing_changes == 0;
    std::printf("%s\n", passed ? "passed" : "FAILED");

    if (server) {
        server->stop();
        server_thread.join();
        server.reset();
        std::filesystem::remove_all(directory);
    }
    return passed ? 0 : 1;
}
