#include "app/commands.h"

#include "core/base/clock.h"
#include "core/base/failure.h"
#include "core/exchange/export_document.h"
#include "core/store/data_directory.h"
#include "core/store/store.h"
#include "server/brindle_server.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pthread.h>
#include <sstream>
#include <thread>

namespace brindle {

namespace {

constexpr const char* usage = R"(Usage: brindle [command] [options]

Commands:
  serve          Run Brindle for a browser on this machine and print its address (the default)
  export FILE    Write the whole store to FILE as an export document
  import FILE    Replace the whole store with the export document in FILE

Options:
  --data-dir DIR  Use DIR for Brindle's data (default: $XDG_DATA_HOME/brindle)
  --port N        Serve on port N of 127.0.0.1 (default: a free port)
  --version       Print the version
  --help          Print this help
)";

struct Arguments {
    std::string command = "serve";
    std::optional<std::string> file;
    std::filesystem::path data_directory = default_data_directory();
    int port = 0;
};

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

Arguments parse(const std::vector<std::string>& list) {
    Arguments arguments;
    bool have_command = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& item = list[i];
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
        } else if (!arguments.file && arguments.command != "serve") {
            arguments.file = item;
        } else {
            throw UsageError("unexpected argument " + item);
        }
    }
    if (arguments.command != "serve" && !arguments.file)
        throw UsageError(arguments.command + " needs a file name");
    return arguments;
}

void prepare_directory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        throw Failure("Brindle could not create its data directory " + directory.string() + ": " +
                      error.message());
}

int serve(const Arguments& arguments, std::ostream& out) {
    prepare_directory(arguments.data_directory);
    auto lock = DataDirectoryLock::try_acquire(arguments.data_directory);
    if (!lock)
        throw Failure("Brindle is already running with the data directory " +
                      arguments.data_directory.string() + ".");

    // Signals are taken by one waiting thread; every other thread of the server has them blocked.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    SystemClock clock;
    BrindleServer server(ServerOptions{arguments.data_directory, arguments.port}, clock);
    try {
        server.start();
    } catch (const std::runtime_error& error) {
        throw Failure(std::string("Brindle could not start its server: ") + error.what());
    }
    std::thread waiter([&] {
        int received = 0;
        sigwait(&stop_signals, &received);
        server.stop();
    });
    out << "Brindle is running at " << server.address() << std::endl;
    server.run();
    // run() also ends when the server fails; make sure the waiter is released either way.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}

int export_command(const Arguments& arguments, std::ostream& out) {
    prepare_directory(arguments.data_directory);
    SystemClock clock;
    auto store = Store::open(store_file(arguments.data_directory), clock);
    std::filesystem::path target = *arguments.file;
    std::filesystem::path temporary = target;
    temporary += ".partial";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            throw Failure("Export failed: " + target.string() + " cannot be written.");
        export_store(*store, file);
        file.flush();
        if (!file) {
            std::filesystem::remove(temporary);
            throw Failure("Export failed: " + target.string() + " could not be written completely.");
        }
    }
    std::filesystem::rename(temporary, target);
    Json counts = count_records(*store);
    out << "Exported " << counts["clients"] << " clients, " << counts["timeEntries"] << " time entries, "
        << counts["mileageEntries"] << " mileage entries, " << counts["invoices"] << " invoices and "
        << counts["expenses"] << " expenses to " << target.string() << std::endl;
    return 0;
}

int import_command(const Arguments& arguments, std::ostream& out) {
    std::ifstream file(*arguments.file, std::ios::binary);
    if (!file)
        throw Failure("Import failed: " + *arguments.file + " cannot be read.");
    std::stringstream text;
    text << file.rdbuf();
    Json document = parse_export_document(text.str());
    check_export_header(document);
    check_restorable_version(document);

    prepare_directory(arguments.data_directory);
    auto lock = DataDirectoryLock::try_acquire(arguments.data_directory);
    if (!lock)
        throw Failure("Brindle is running with the data directory " + arguments.data_directory.string() +
                      ". Close it before importing.");
    SystemClock clock;
    auto store = Store::open(store_file(arguments.data_directory), clock);
    import_store(*store, document);
    Json counts = count_records(*store);
    out << "Imported " << counts["clients"] << " clients, " << counts["timeEntries"] << " time entries, "
        << counts["mileageEntries"] << " mileage entries, " << counts["invoices"] << " invoices and "
        << counts["expenses"] << " expenses" << std::endl;
    return 0;
}

} // namespace

int run_command_line(const std::vector<std::string>& list, std::ostream& out, std::ostream& err) {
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
        return serve(arguments, out);
    } catch (const UsageError& error) {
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
