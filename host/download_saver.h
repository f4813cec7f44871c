#pragma once

#include "host/gobject_ptr.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitDownload WebKitDownload;

namespace brindle {

// Saves the files the page downloads (a link with `download`, an answer sent as an attachment).
// Each download asks where to go with the platform's save dialog, proposing the name the server
// suggested. A set of files the page announced with choose_folder goes, without a dialog each, into
// the folder the user picked once. With a test folder, every download is saved there at once and
// no dialog is ever shown (BRINDLE_DOWNLOAD_DIR, for tests).
class DownloadSaver {
  public:
    DownloadSaver(GtkWindow* window, WebKitWebView* view, std::optional<std::filesystem::path> test_folder);
    ~DownloadSaver();
    DownloadSaver(const DownloadSaver&) = delete;
    DownloadSaver& operator=(const DownloadSaver&) = delete;

    // Asks for one folder for the files named (their download names); `done` gets true once one was
    // chosen, false when the user cancelled. The next download of each of those names goes there.
    void choose_folder(std::vector<std::string> names, std::function<void(bool chosen)> done);

  private:
    struct Pending;

    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
    static void on_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_finished(WebKitDownload* download, gpointer self);

    void ask_for_file(WebKitDownload* download, const std::string& name);
    void save_in(WebKitDownload* download, const std::filesystem::path& folder, const std::string& name);
    Pending& pending_for(WebKitDownload* download);
    void forget(WebKitDownload* download);

    GtkWindow* m_window;
    WebKitWebView* m_view;
    GObjectPtr<WebKitWebContext> m_context;
    std::optional<std::filesystem::path> m_test_folder;
    // The folder last saved into: the dialogs open there.
    std::optional<std::filesystem::path> m_last_folder;
    // The folder chosen for announced files, the names still expected, and until when (monotonic µs).
    std::optional<std::filesystem::path> m_batch_folder;
    std::multiset<std::string, std::less<>> m_batch_names;
    std::int64_t m_batch_expires = 0;
    // Downloads under way, each with the dialog that asks for its file while one is open.
    std::list<std::unique_ptr<Pending>> m_pending;
    std::unique_ptr<Pending> m_folder_dialog;
};

// The part of a suggested download name that can be a file's name in a chosen folder: its last path
// component, without control characters; "download" when nothing usable is left.
std::string safe_download_name(std::string_view suggested);

// `folder`/`name`, or, when that exists, the first of "stem (1).ext", "stem (2).ext"… that does not.
std::filesystem::path free_file_name(const std::filesystem::path& folder, const std::string& name);

} // namespace brindle
