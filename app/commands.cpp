/*
 * Carries out a parsed command line: serving, exporting, importing or opening the window.
 * run_command_line answers --version and --help itself, lets parse turn the other arguments into
 * an Arguments value, and passes that to one command function. Those functions report trouble by
 * throwing, and run_command_line alone turns exceptions into messages and exit statuses. Serving
 * and importing hold the data directory's lock for as long as they use the store, while exporting
 * writes through FileOutput into a TemporaryFile that replaces the target at the end. The
 * functions after the unnamed namespace are shared with the window.
 */
#include "app/commands.h"

#include "app/display.h"
#include "core/base/clock.h"
#include "core/base/failure.h"
#include "core/exchange/export_document.h"
#include "core/media/receipt_helper.h"
#include "core/store/data_directory.h"
#include "core/store/store.h"
#include "server/brindle_server.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brindle {

namespace {

// Goes to the normal output for --help, but to the error output after a UsageError.
constexpr const char* usage = R"(Usage: brindle [command] [options]

Without a command Brindle opens its window (or, with no display, serves for a browser).

Commands:
  serve          Run Brindle for a browser on this machine and print its address
  export FILE    Write the whole store to FILE as an export document
  import FILE    Replace the whole store with the export document in FILE

Options:
  --data-dir DIR  Use DIR for Brindle's data (default: $XDG_DATA_HOME/brindle)
  --port N        Serve on port N of 127.0.0.1 (default: a free port)
  --version       Print the version
  --help          Print this help
)";

struct Arguments {
    std::string command; // empty: the window, or serve without a display
    std::optional<std::string> file;
    // A --data-dir option overwrites this; the default is worked out for each Arguments value
    // either way.
    std::filesystem::path data_directory = default_data_directory();
    // 0 asks for a free port, which is why parse accepts 0 as a number too.
    int port = 0;
};

// A mistake in the arguments themselves. It is kept apart from Failure because it is answered with
// the usage text and status 2 instead of 1.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Options and words may come in any order: "--port 8080 export a.json" and "export a.json --port
// 8080" give the same result. The first word that is not an option is the command, and a second
// one is accepted only as the file of export or import. Whatever starts with "-" counts as an
// option, so a file called "-a.json" has to be given as "./-a.json".
Arguments parse(const std::vector<std::string>& list) {
    Arguments arguments;
    bool have_command = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& item = list[i];
        // Takes the argument after the current option and moves i onto it, so that the loop does
        // not read the value again as a command or file.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= list.size())
                throw UsageError(item + " needs a value");
            return list[++i];
        };
        if (item == "--data-dir") {
            arguments.data_directory = value();
        } else if (item == "--port") {
            const std::string& text = value();
            char* end = nullptr;
            long port = std::strtol(text.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so "80x" leaves end at "x" and is
            // refused. An empty text would pass that test and count as 0, hence the separate
            // check. A number too large for long comes back as the largest or smallest long, which
            // the range check refuses.
            if (text.empty() || *end != '\0' || port < 0 || port > 65535)
                throw UsageError("--port needs a number from 0 to 65535");
            arguments.port = static_cast<int>(port);
        } else if (item.starts_with("-")) {
            throw UsageError("unknown option " + item);
        } else if (!have_command) {
            if (item != "serve" && item != "export" && item != "import")
                throw UsageError("unknown command " + item);
            arguments.command = item;
            have_command = true;
        } else if (!arguments.file && (arguments.command == "export" || arguments.command == "import")) {
            arguments.file = item;
        } else {
            throw UsageError("unexpected argument " + item);
        }
    }
    if ((arguments.command == "export" || arguments.command == "import") && !arguments.file)
        throw UsageError(arguments.command + " needs a file name");
    return arguments;
}

void prepare_directory(const std::filesystem::path& directory) {
    std::error_code error;
    create_private_directory(directory, error);
    if (error)
        throw Failure("Brindle could not create its data directory " + directory.string() + ": " +
                      error.message());
}

// Turns SIGINT and SIGTERM into a wake-up for one waiting thread. The signals are caught rather than
// blocked, because libraries start threads of their own before main() (JavaScriptCore's heap
// scavenger does) and the system may hand a signal to any of them.
class StopSignals {
  public:
    StopSignals() {
        if (::pipe2(m_pipe, O_CLOEXEC) != 0)
            throw Failure("Brindle could not set up its signal handling.");
        // Set before the handlers are installed, so that a signal arriving at once already finds
        // the pipe.
        s_write_end = m_pipe[1];
        struct sigaction action {};
        // A signal handler may only call async-signal-safe functions; write is one, while locks
        // and condition variables are not. The handler has no access to the object, so the
        // descriptor it writes to is static, and only one StopSignals may exist at a time.
        action.sa_handler = [](int) {
            char byte = 1;
            [[maybe_unused]] auto ignored = ::write(s_write_end, &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    ~StopSignals() {
        // The default actions come back before the pipe is closed; otherwise a late signal would
        // write to a closed descriptor, or to one reused for something else.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }

    // Blocks until a stop signal arrives or release() is called.
    void wait() {
        char byte;
        // Only an interrupted read is repeated. The byte's value does not matter: a signal sends 1
        // and release() sends 0, and both end the wait.
        while (::read(m_pipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    void release() {
        char byte = 0;
        [[maybe_unused]] auto ignored = ::write(m_pipe[1], &byte, 1);
    }

  private:
    static inline int s_write_end = -1;
    int m_pipe[2];
};

int serve(const Arguments& arguments, std::ostream& out) {
    // Declared first and so destroyed last: the directory stays locked until the server is gone.
    auto lock = lock_data_directory(arguments.data_directory);
    // Writing to a connection the browser has closed then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    StopSignals stop_signals;

    SystemClock clock;
    BrindleServer server(server_options(arguments.data_directory, arguments.port), clock);
    start_server(server);
    // Started only after start_server has succeeded, because a failure there would otherwise
    // unwind past a thread that is still waiting. When run() ends by itself, release() wakes this
    // thread and stop() is called on a server that has already finished running.
    std::thread waiter([&] {
        stop_signals.wait();
        server.stop();
    });
    // Printed after the start, when a port chosen by the system is known; endl flushes it, so a
    // program reading through a pipe sees it at once.
    out << "Brindle is running at " << server.address() << std::endl;
    server.run();
    // run() also ends when the server fails; make sure the waiter is released either way.
    stop_signals.release();
    waiter.join();
    return 0;
}

// Replaces this process with the window's program, beside this one in the build or in libexec once
// installed, given the same arguments.
int execute_window(const WindowRequest& request) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path directory = self.parent_path();
    std::filesystem::path program = directory / "brindle-window";
    if (!std::filesystem::exists(program))
        program = directory / BRINDLE_INSTALLED_WINDOW;
    // Owns the texts that argv points into, so it must not change once the pointers are taken. The
    // first entry is the program's own path, as argv[0].
    std::vector<std::string> list{program.string()};
    list.insert(list.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& item : list)
        argv.push_back(item.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // Text still buffered in this process would be lost when execv replaces it.
    std::cout.flush();
    std::cerr.flush();
    ::execv(program.c_str(), argv.data());
    // Reached only when execv fails, since on success it does not return.
    throw Failure("Brindle could not open its window: " + program.string() + " cannot be run.");
}

// A file beside the target that becomes the target only once it is complete and on disk, and is
// removed otherwise.
class TemporaryFile {
  public:
    // The file is made in the target's own directory because rename cannot cross file systems. For
    // "out/a.json" the pattern is "out/.a.json.XXXXXX", and mkostemp replaces the X's in place
    // with a unique ending, which is why m_path is set afterwards. The file is created readable
    // and writable by its owner only, and keeps that mode under the target's name.
    explicit TemporaryFile(const std::filesystem::path& target) : m_target(target) {
        std::filesystem::path directory = target.parent_path().empty() ? "." : target.parent_path();
        std::string pattern = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0)
            throw Failure("Export failed: " + target.string() + " cannot be written.");
        m_path = pattern;
    }
    ~TemporaryFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_path.c_str());
    }
    // A copy would close the same descriptor and remove the same file a second time.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd; }

    // Makes the file's content durable, then puts it in the target's place.
    void commit() {
        bool written = ::fsync(m_fd) == 0;
        // close stands first so that it runs even when fsync has failed; it can report a write
        // error of its own.
        written = ::close(m_fd) == 0 && written;
        // Keeps the destructor from closing the descriptor again.
        m_fd = -1;
        if (!written)
            throw Failure("Export failed: " + m_target.string() + " could not be written completely.");
        if (::rename(m_path.c_str(), m_target.c_str()) != 0)
            throw Failure("Export failed: " + m_target.string() + " cannot be written.");
        m_committed = true;
        std::filesystem::path directory = m_target.parent_path().empty() ? "." : m_target.parent_path();
        int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Syncing the directory makes the rename itself last through a power cut. It is only
        // attempted: the complete file is already in place, so a failure here is not reported.
        if (directory_fd >= 0) {
            ::fsync(directory_fd);
            ::close(directory_fd);
        }
    }

  private:
    std::filesystem::path m_target;
    std::string m_path;
    int m_fd = -1;
    bool m_committed = false;
};

// An output stream buffer that writes to a file descriptor in large pieces.
class FileOutput : public std::streambuf {
  public:
    // The buffer holds 1,048,576 bytes.
    explicit FileOutput(int fd) : m_fd(fd), m_buffer(1 << 20) {
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    }

  protected:
    // Called when the buffer is full: empties it, then stores the character that did not fit. An
    // eof argument only empties it, and not_eof turns the answer into a value that does not read
    // as failure.
    int_type overflow(int_type character) override {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(character, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(character);
            pbump(1);
        }
        return traits_type::not_eof(character);
    }
    // With 1,000,000 bytes waiting, 48,576 are free, so a text of 100,000 first drains the buffer
    // and is then copied in. A text of a whole buffer or more is written directly, after the drain
    // so that the order of bytes is kept. Returning 0 makes the stream report failure.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (count > epptr() - pptr()) {
            if (!drain())
                return 0;
            if (count >= static_cast<std::streamsize>(m_buffer.size()))
                return write_all(text, static_cast<std::size_t>(count)) ? count : 0;
        }
        std::memcpy(pptr(), text, static_cast<std::size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    // A flush of the stream ends here. The last, partly filled buffer needs one, as destroying the
    // object writes nothing.
    int sync() override { return drain() ? 0 : -1; }

  private:
    // The buffer is emptied even when writing failed, so the lost bytes are not tried again and
    // the result has to be passed on.
    bool drain() {
        bool written = write_all(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
        return written;
    }
    // write may take only part: if 600,000 of 1,048,576 bytes are accepted, the loop goes on with
    // the remaining 448,576. A result of 0 counts as failure, so that the loop cannot spin without
    // progress.
    bool write_all(const char* text, std::size_t count) {
        while (count > 0) {
            ssize_t written = ::write(m_fd, text, count);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            text += written;
            count -= static_cast<std::size_t>(written);
        }
        return true;
    }

    int m_fd;
    std::vector<char> m_buffer;
};

void print_counts(std::ostream& out, const Json& counts) {
    out << counts["clients"] << " clients, " << counts["timeEntries"] << " time entries, "
        << counts["mileageEntries"] << " mileage entries, " << counts["invoices"] << " invoices and "
        << counts["expenses"] << " expenses";
}

int export_command(const Arguments& arguments, std::ostream& out) {
    prepare_directory(arguments.data_directory);
    SystemClock clock;
    auto store = Store::open(store_file(arguments.data_directory), clock);
    std::filesystem::path target = *arguments.file;
    // Until commit(), an existing target keeps its old content; an exception on the way removes
    // the temporary file.
    TemporaryFile file(target);
    FileOutput buffer(file.fd());
    std::ostream stream(&buffer);
    Json counts;
    try {
        counts = export_store(*store, stream);
    } catch (const Failure&) {
        throw Failure("Export failed: " + target.string() + " could not be written completely.");
    }
    file.commit();
    out << "Exported ";
    print_counts(out, counts);
    out << " to " << target.string() << std::endl;
    return 0;
}

int import_command(const Arguments& arguments, std::ostream& out) {
    // The document is read and checked before the data directory is touched, so a file that fails
    // these checks leaves the store as it was.
    DocumentSource source = DocumentSource::file(*arguments.file);
    DocumentOutline outline = read_document_outline(source);
    check_export_header(outline);
    check_restorable_version(outline.header);

    prepare_directory(arguments.data_directory);
    // Acquired here and not through lock_data_directory, so that the message can ask to close
    // Brindle first.
    auto lock = DataDirectoryLock::try_acquire(arguments.data_directory);
    if (!lock)
        throw Failure("Brindle is running with the data directory " + arguments.data_directory.string() +
                      ". Close it before importing.");
    SystemClock clock;
    auto store = Store::open(store_file(arguments.data_directory), clock);
    // The directory's lock keeps Brindle out while the store is replaced.
    import_store(*store, source, outline, StoreUse::sole);
    out << "Imported ";
    print_counts(out, count_records(*store));
    out << std::endl;
    return 0;
}

} // namespace

// The caller has to keep the returned lock for as long as it uses the directory.
DataDirectoryLock lock_data_directory(const std::filesystem::path& directory) {
    prepare_directory(directory);
    auto lock = DataDirectoryLock::try_acquire(directory);
    if (!lock)
        throw Failure("Brindle is already running with the data directory " + directory.string() + ".");
    return std::move(*lock);
}

// As a Failure, the message reaches the user without the "Brindle stopped:" that run_command_line
// puts before unexpected exceptions.
void start_server(BrindleServer& server) {
    try {
        server.start();
    } catch (const std::runtime_error& error) {
        throw Failure(std::string("Brindle could not start its server: ") + error.what());
    }
}

ServerOptions server_options(const std::filesystem::path& directory, int port) {
    std::error_code error;
    std::filesystem::path filter =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "brindle-receipt-filter";
    // The filter's path is captured by value because the function is called long after this one
    // has returned.
    return ServerOptions{directory, port,
                         [filter](std::string_view file) { return make_receipt_image_in(filter, file); }};
}

int run_command_line(const std::vector<std::string>& list, std::ostream& out, std::ostream& err) {
    return run_command_line(list, out, err, execute_window);
}

int run_command_line(const std::vector<std::string>& list, std::ostream& out, std::ostream& err,
                     const WindowOpener& open_window) {
    // Looks through the whole list before parsing, so "--bogus --version" prints the version and
    // ends with 0 instead of complaining about the option.
    for (const auto& item : list) {
        if (item == "--version") {
            out << "Brindle " << BRINDLE_VERSION << std::endl;
            return 0;
        }
        if (item == "--help" || item == "-h") {
            out << usage;
            return 0;
        }
    }
    try {
        Arguments arguments = parse(list);
        if (arguments.command == "export")
            return export_command(arguments, out);
        if (arguments.command == "import")
            return import_command(arguments, out);
        if (arguments.command == "serve")
            return serve(arguments, out);
        // No command was given. The window gets the list as typed, since a separately executed
        // program parses it again, along with the values already parsed here for an opener in this
        // process.
        if (display_available())
            return open_window(WindowRequest{list, arguments.data_directory, arguments.port});
        err << "No display is available, so Brindle serves for a browser instead." << std::endl;
        return serve(arguments, out);
    } catch (const UsageError& error) {
        // UsageError must be caught before std::exception, which it derives from, or it would end
        // with status 1 and no usage text.
        err << "brindle: " << error.what() << "\n\n" << usage;
        return 2;
    } catch (const Failure& failure) {
        err << failure.what() << std::endl;
        return 1;
    } catch (const std::exception& error) {
        err << "Brindle stopped: " << error.what() << std::endl;
        return 1;
    }
}

} // namespace brindle
