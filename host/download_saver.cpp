/*
 * Decides where each download of one web view is written and follows it to its end.
 * on_download_started adds a Pending record and connects the other handlers; on_decide_destination
 * then tries the test folder, next the folder chosen for announced names, and last a save dialog;
 * on_finished removes the record. WebKit emits finished after failed as well, so on_failed only
 * marks the record. The handlers find their record by the download's address and rely on it being
 * there, so it goes in before they are connected and out after they are disconnected.
 */
#include "host/download_saver.h"

#include <algorithm>
#include <iostream>
#include <webkit2/webkit2.h>

namespace brindle {

namespace {

// How long a chosen folder waits for the files announced with it.
constexpr std::int64_t batch_lifetime_us = 120 * G_USEC_PER_SEC;

std::optional<std::filesystem::path> path_of_uri(const char* uri) {
    if (!uri)
        return std::nullopt;
    GCharPtr path(g_filename_from_uri(uri, nullptr, nullptr));
    if (!path)
        return std::nullopt;
    return std::filesystem::path(path.get());
}

// Empty when nothing is selected or the selection has no local path; callers treat both like a
// cancel.
std::optional<std::filesystem::path> chosen_path(GtkFileChooser* chooser) {
    GCharPtr file(gtk_file_chooser_get_filename(chooser));
    if (!file)
        return std::nullopt;
    return std::filesystem::path(file.get());
}

} // namespace

std::string safe_download_name(std::string_view suggested) {
    // Both separators count, so "a\b/c.txt" gives "c.txt"; a name ending in one, such as "a/",
    // leaves nothing and becomes "download" below.
    auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);
    std::string name;
    // Without the cast, bytes of UTF-8 letters would be negative where char is signed, and the
    // comparison with 0x20 would drop them.
    for (char c : suggested)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            name += c;
    // This also catches "." and "..", which joined to a folder would mean the folder itself or its
    // parent.
    if (name.find_first_not_of(" .") == std::string::npos)
        return "download";
    return name;
}

std::filesystem::path free_file_name(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::path candidate = folder / name;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error))
        return candidate;
    // Only the last extension is split off: "a.tar.gz" becomes "a.tar (1).gz".
    std::filesystem::path plain(name);
    std::string stem = plain.stem().string();
    std::string extension = plain.extension().string();
    for (int number = 1;; ++number) {
        candidate = folder / (stem + " (" + std::to_string(number) + ")" + extension);
        if (!std::filesystem::exists(candidate, error))
            return candidate;
    }
}

// One download under way, or the folder question; holds its own references until it is done.
struct DownloadSaver::Pending {
    DownloadSaver* saver = nullptr;
    GObjectPtr<WebKitDownload> download;
    GObjectPtr<GtkFileChooserNative> dialog;
    std::function<void(bool)> folder_chosen;
    bool failed = false;

    // The save dialog's handler holds this record's address, so it is disconnected before the
    // dialog is destroyed.
    ~Pending() {
        if (dialog) {
            g_signal_handlers_disconnect_matched(dialog.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                 this);
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog.get()));
        }
    }
};

DownloadSaver::DownloadSaver(GtkWindow* window, WebKitWebView* view,
                             std::optional<std::filesystem::path> test_folder)
    : m_window(window), m_view(view), m_context(retain(webkit_web_view_get_context(view))),
      m_test_folder(std::move(test_folder)) {
    // WebKit announces downloads on the context, not the view, which is why on_download_started
    // compares the view.
    g_signal_connect(m_context.get(), "download-started", G_CALLBACK(on_download_started), this);
}

DownloadSaver::~DownloadSaver() {
    g_signal_handlers_disconnect_by_data(m_context.get(), this);
    for (auto& pending : m_pending) {
        // Disconnected first, because cancelling makes WebKit emit signals that would reach a
        // saver being destroyed. Only downloads still waiting on a dialog are cancelled: nobody
        // would be left to give them a destination.
        g_signal_handlers_disconnect_by_data(pending->download.get(), this);
        if (pending->dialog)
            webkit_download_cancel(pending->download.get());
    }
}

void DownloadSaver::choose_folder(std::vector<std::string> names, std::function<void(bool)> done) {
    // Starts a batch, dropping whatever names an earlier one still expected. Names are cleaned as
    // in on_decide_destination, or the look-up there would miss them. A name given twice is kept
    // twice and serves two downloads.
    auto expect = [this, names = std::move(names)](const std::filesystem::path& folder) {
        m_batch_folder = folder;
        m_batch_names.clear();
        for (const auto& name : names)
            m_batch_names.insert(safe_download_name(name));
        // Monotonic time is unaffected by clock changes; the 120 seconds, 120,000,000 µs, count
        // from the choice, not from the opening of the dialog.
        m_batch_expires = g_get_monotonic_time() + batch_lifetime_us;
    };
    // Here done runs before choose_folder returns; after a dialog it runs later, from the main
    // loop.
    if (m_test_folder) {
        expect(*m_test_folder);
        return done(true);
    }
    if (m_folder_dialog) // one question at a time: the earlier one stays open
        return done(false);

    m_folder_dialog = std::make_unique<Pending>();
    m_folder_dialog->dialog.reset(gtk_file_chooser_native_new("Choose a Folder for the Files", m_window,
                                                              GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Save",
                                                              "_Cancel"));
    auto* chooser = GTK_FILE_CHOOSER(m_folder_dialog->dialog.get());
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    if (m_last_folder)
        gtk_file_chooser_set_current_folder(chooser, m_last_folder->c_str());
    else if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
        gtk_file_chooser_set_current_folder(chooser, downloads);
    // Accepting a folder without a local path also reports false. The batch is stored before done
    // runs, as done may lead to the downloads starting.
    m_folder_dialog->folder_chosen = [this, expect, done = std::move(done)](bool accepted) {
        std::optional<std::filesystem::path> folder;
        if (accepted)
            folder = chosen_path(GTK_FILE_CHOOSER(m_folder_dialog->dialog.get()));
        if (folder) {
            expect(*folder);
            m_last_folder = folder;
        }
        done(folder.has_value());
    };
    g_signal_connect(m_folder_dialog->dialog.get(), "response",
                     G_CALLBACK(+[](GtkNativeDialog*, gint response, gpointer self) {
                         auto* saver = static_cast<DownloadSaver*>(self);
                         // The callback reads the dialog through m_folder_dialog, so the record is
                         // reset only after it returns; a choose_folder made from within done is
                         // therefore answered false.
                         auto chosen = std::move(saver->m_folder_dialog->folder_chosen);
                         chosen(response == GTK_RESPONSE_ACCEPT);
                         saver->m_folder_dialog.reset();
                     }),
                     this);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(m_folder_dialog->dialog.get()), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(m_folder_dialog->dialog.get()));
}

void DownloadSaver::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<DownloadSaver*>(data);
    // Downloads of other views (there are none yet) are theirs to place.
    if (webkit_download_get_web_view(download) != self->m_view)
        return;
    auto pending = std::make_unique<Pending>();
    pending->saver = self;
    pending->download = retain(download);
    self->m_pending.push_back(std::move(pending));
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), self);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), self);
}

gboolean DownloadSaver::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* self = static_cast<DownloadSaver*>(data);
    std::string name = safe_download_name(suggested ? suggested : "");
    if (self->m_test_folder) {
        self->save_in(download, *self->m_test_folder, name);
        return TRUE;
    }
    if (self->m_batch_folder && g_get_monotonic_time() < self->m_batch_expires) {
        // Erasing by iterator uses up a single copy of the name; erasing by value would remove its
        // duplicates too. After the deadline, or for a name no longer in the set, the dialog is
        // asked.
        if (auto expected = self->m_batch_names.find(name); expected != self->m_batch_names.end()) {
            self->m_batch_names.erase(expected);
            self->save_in(download, *self->m_batch_folder, name);
            return TRUE;
        }
    }
    // Answered later, from the dialog; the download waits until then.
    self->ask_for_file(download, name);
    return TRUE;
}

void DownloadSaver::save_in(WebKitDownload* download, const std::filesystem::path& folder,
                            const std::string& name) {
    // No dialog asks about replacing a file here, so a free name is picked instead. The path is
    // made absolute because g_filename_to_uri rejects a relative one.
    std::filesystem::path file = free_file_name(folder, name);
    GCharPtr uri(g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, nullptr));
    if (!uri)
        return webkit_download_cancel(download);
    webkit_download_set_destination(download, uri.get());
}

void DownloadSaver::ask_for_file(WebKitDownload* download, const std::string& name) {
    Pending& pending = pending_for(download);
    pending.dialog.reset(
        gtk_file_chooser_native_new("Save File", m_window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
    auto* chooser = GTK_FILE_CHOOSER(pending.dialog.get());
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    if (m_last_folder)
        gtk_file_chooser_set_current_folder(chooser, m_last_folder->c_str());
    else if (const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
        gtk_file_chooser_set_current_folder(chooser, downloads);
    gtk_file_chooser_set_current_name(chooser, name.c_str());
    g_signal_connect(pending.dialog.get(), "response",
                     G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                         auto* asked = static_cast<Pending*>(data);
                         // Cancelling or setting the destination can lead to forget() freeing the
                         // record, so asked is not touched after either call.
                         WebKitDownload* answered = asked->download.get();
                         auto file = response == GTK_RESPONSE_ACCEPT ? chosen_path(GTK_FILE_CHOOSER(dialog))
                                                                     : std::nullopt;
                         GCharPtr uri(file ? g_filename_to_uri(file->c_str(), nullptr, nullptr) : nullptr);
                         g_signal_handlers_disconnect_matched(dialog, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                              nullptr, asked);
                         gtk_native_dialog_destroy(dialog);
                         // With no dialog the saver's destructor sees this download as answered
                         // and does not cancel it.
                         asked->dialog.reset();
                         if (!uri)
                             return webkit_download_cancel(answered);
                         asked->saver->m_last_folder = file->parent_path();
                         // The dialog has asked whether to replace a file that exists.
                         webkit_download_set_allow_overwrite(answered, TRUE);
                         webkit_download_set_destination(answered, uri.get());
                     }),
                     &pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending.dialog.get()), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending.dialog.get()));
}

void DownloadSaver::on_failed(WebKitDownload* download, GError* error, gpointer data) {
    auto* self = static_cast<DownloadSaver*>(data);
    self->pending_for(download).failed = true;
    // A dismissed save dialog also ends here, as a cancellation by the user, and prints nothing.
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        std::cerr << "Download failed: " << error->message << std::endl;
}

void DownloadSaver::on_finished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<DownloadSaver*>(data);
    // A failed download reaches this point too, so the flag keeps it from being reported as saved.
    if (self->m_test_folder && !self->pending_for(download).failed) {
        if (auto file = path_of_uri(webkit_download_get_destination(download)))
            std::cerr << "Downloaded to " << file->string() << std::endl;
    }
    self->forget(download);
}

DownloadSaver::Pending& DownloadSaver::pending_for(WebKitDownload* download) {
    auto found = std::find_if(m_pending.begin(), m_pending.end(), [download](const auto& pending) {
        return pending->download.get() == download;
    });
    return **found; // every download this saver was told of is pending until it finishes
}

// If a save dialog is still open when its download ends, erasing the record closes it through
// ~Pending.
void DownloadSaver::forget(WebKitDownload* download) {
    g_signal_handlers_disconnect_by_data(download, this);
    std::erase_if(m_pending, [download](const auto& pending) { return pending->download.get() == download; });
}

} // namespace brindle
