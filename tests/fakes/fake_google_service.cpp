/*
 * Runs the helper processes that tests of Google access and the keyring need: a Python service,
 * curl, a D-Bus daemon and gnome-keyring. Each is started by spawn, which connects pipes to its
 * standard input and output, and the caller reads back a port, a redirect or a bus address. Once
 * the service is up, the class talks to it over HTTP. start_private_keyring changes the
 * environment of the whole process, so it has to come before whatever reads those variables.
 */
#include "tests/fakes/fake_google_service.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef BRINDLE_SOURCE_DIR
#error "BRINDLE_SOURCE_DIR must name the source tree"
#endif

namespace brindle::testing {

namespace {

// Starts `argv` with its standard output on a pipe and answers its pid and the pipe's read end.
pid_t spawn(const std::vector<std::string>& arguments, int& output, const std::string& input = "") {
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(in[0], STDIN_FILENO);
        // The child must drop its copies: while it held in[1] itself, its standard input would
        // never reach an end.
        close(out[0]);
        close(out[1]);
        close(in[0]);
        close(in[1]);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers copied from the parent,
        // one of which may kill the bus; the parent then reads empty output.
        _exit(127);
    }
    // With its own write end closed, the parent sees the end of the output once the child's side
    // is closed.
    close(out[1]);
    close(in[0]);
    if (!input.empty())
        (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    output = out[0];
    return pid;
}

// Reads one byte at a time so that nothing after the newline is taken from the pipe. Output that
// ends early gives what came so far, empty if nothing did.
std::string read_line(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Returns only when each process holding the pipe's write end has closed it.
std::string read_all(int fd) {
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

} // namespace

FakeGoogleService::FakeGoogleService() {
    int output = -1;
    m_pid = spawn({"python3", BRINDLE_SOURCE_DIR "/tests/fakes/fake_google.py"}, output);
    // Blocks until the script prints a line, taken as its port, or ends without one.
    std::string port = read_line(output);
    close(output);
    if (port.empty())
        throw std::runtime_error("the fake Google service did not start");
    m_base_url = "http://127.0.0.1:" + port;
    reset();
}

void FakeGoogleService::reset() {
    control("reset");
    // These clients must match the ones config() hands out.
    control("config",
            {{"clients",
              {{"desktop-test-client", "desktop-test-secret"}, {"web-test-client", "web-test-secret"}}}});
}

FakeGoogleService::~FakeGoogleService() {
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

GoogleConfig FakeGoogleService::config() const {
    GoogleConfig config;
    config.authorization_base = config.token_base = config.userinfo_base = config.api_base = m_base_url;
    config.desktop = {"desktop-test-client", "desktop-test-secret"};
    config.web = {"web-test-client", "web-test-secret"};
    config.stall_timeout = std::chrono::seconds(2);
    config.connect_timeout = std::chrono::milliseconds(1'000);
    return config;
}

Json FakeGoogleService::control(const std::string& name, const Json& body) {
    HttpRequest request;
    request.url = m_base_url + "/_fake/" + name;
    // Names not listed here are sent as POST, so a new path that only reads has to be added.
    static const std::set<std::string> reads = {"requests", "tokens", "drive/files", "drive/sessions"};
    if (!reads.contains(name)) {
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body.dump();
    }
    return Json::parse(m_transport.send(request).body);
}

std::string FakeGoogleService::drive_content(const std::string& id) {
    // File content need not be JSON, so this does not go through control, which parses the answer.
    HttpRequest request;
    request.url = m_base_url + "/_fake/drive/content?id=" + form_encode(id);
    HttpResponse response = m_transport.send(request);
    if (!response.ok())
        throw std::runtime_error("the fake Drive has no file " + id);
    return response.body;
}

std::string FakeGoogleService::authorize(const std::string& authorization_url) {
    // The consent page answers with a redirect; a browser would follow it to the redirect URI.
    int output = -1;
    // Without -L curl does not follow the redirect; it discards the body and prints only the
    // target, or nothing when there is no redirect.
    pid_t pid = spawn({"curl", "-s", "-o", "/dev/null", "-w", "%{redirect_url}", authorization_url}, output);
    std::string location = read_all(output);
    close(output);
    waitpid(pid, nullptr, 0);
    return location;
}

void start_private_keyring() {
    static bool started = false;
    if (started)
        return;
    started = true;
    // Everything the keyring keeps goes to a directory of its own, removed when the process ends.
    std::string pattern = (std::filesystem::temp_directory_path() / "brindle-keyring-XXXXXX").string();
    std::string home = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(home + "/data");
    std::filesystem::create_directories(home + "/run");
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    // Set before the daemons start, because a child inherits the environment as it is at fork.
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);

    int output = -1;
    // Static, because atexit takes a plain function and its lambda can capture nothing.
    static pid_t bus = -1;
    static std::string directory = home;
    // --nofork keeps the daemon under the pid that spawn answers, which the exit handler signals.
    bus = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, output);
    std::string address = read_line(output);
    if (address.empty())
        throw std::runtime_error("the private D-Bus session did not start");
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // The keyring daemon leaves when its bus goes away.
    std::atexit([] {
        kill(bus, SIGTERM);
        waitpid(bus, nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    });

    // --unlock reads the password from standard input. With --daemonize the started process exits
    // once the daemon runs, so the wait below ends.
    pid_t keyring = spawn({"gnome-keyring-daemon", "--daemonize", "--unlock", "--components=secrets"}, output,
                          "brindle-test");
    read_all(output);
    close(output);
    waitpid(keyring, nullptr, 0);
}

std::string unreachable_base_url() {
    // A port that was just free and is closed again: connections to it are refused at once.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reports.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

} // namespace brindle::testing
