#include "core/media/receipt_helper.h"

#include "core/base/failure.h"
#include "core/base/log.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brindle {

namespace {

[[noreturn]] void unreadable(const std::string& why) {
    log_line("The receipt could not be made: " + why);
    throw Failure(std::string(receipt_unreadable_message), FailureKind::invalid);
}

// The two ends of a pipe, each closed when done with or when this goes. Close-on-exec: a child
// another thread starts meanwhile must not hold either end.
class Pipe {
  public:
    Pipe() {
        if (::pipe2(m_fds, O_CLOEXEC) != 0)
            unreadable("no pipe");
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        close_read();
        close_write();
    }

    int read_end() const { return m_fds[0]; }
    int write_end() const { return m_fds[1]; }
    void close_read() { close(0); }
    void close_write() { close(1); }

  private:
    void close(int end) {
        if (m_fds[end] >= 0)
            ::close(m_fds[end]);
        m_fds[end] = -1;
    }

    int m_fds[2] = {-1, -1};
};

// Writes the whole file unless the child stops reading (it has failed, and says why). A closed pipe
// raises SIGPIPE for this thread: it is held back while writing and, if raised, taken, so that it
// ends no process that has not set it aside.
void write_all(int fd, std::string_view bytes) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    bool broken = false;
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            broken = written < 0 && errno == EPIPE;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (broken && !sigismember(&before, SIGPIPE)) {
        timespec now{};
        while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

std::string read_all(int fd) {
    std::string text;
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// "WIDTH HEIGHT\nDATA-URL"
ReceiptImage parse_receipt(const std::string& output) {
    ReceiptImage receipt;
    const char* at = output.data();
    const char* end = at + output.size();
    auto width = std::from_chars(at, end, receipt.width);
    if (width.ec != std::errc() || width.ptr == end || *width.ptr != ' ')
        unreadable("the filter's answer has no size");
    auto height = std::from_chars(width.ptr + 1, end, receipt.height);
    if (height.ec != std::errc() || height.ptr == end || *height.ptr != '\n')
        unreadable("the filter's answer has no size");
    receipt.data_url.assign(height.ptr + 1, end);
    if (!receipt.data_url.starts_with("data:image/jpeg;base64,"))
        unreadable("the filter's answer is not a JPEG data URL");
    return receipt;
}

} // namespace

ReceiptImage make_receipt_image_in(const std::filesystem::path& program, std::string_view file) {
    if (file.size() > largest_receipt_bytes)
        throw Failure(std::string(receipt_file_too_large_message), FailureKind::invalid);
    Pipe input;
    Pipe output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read_end(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write_end(), STDOUT_FILENO);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t child = 0;
    int started = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        unreadable(path + " cannot be run");
    input.close_read();
    output.close_write();

    // The filter reads the whole file before it writes anything, so writing first cannot stall.
    write_all(input.write_end(), file);
    input.close_write();
    std::string answer = read_all(output.read_end());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return parse_receipt(answer);
    if (WIFEXITED(status) && WEXITSTATUS(status) == receipt_refused_status && !answer.empty())
        throw Failure(answer, FailureKind::invalid);
    unreadable(WIFSIGNALED(status) ? "the filter ended on signal " + std::to_string(WTERMSIG(status))
                                   : "the filter ended with status " + std::to_string(WEXITSTATUS(status)));
}

} // namespace brindle
