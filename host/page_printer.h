#pragma once

#include <filesystem>
#include <optional>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace brindle {

// Prints what the web view shows. Normally through the platform's print dialog (which can also
// save a PDF); with a PDF file named, straight into that file without a dialog (used by tests).
class PagePrinter {
  public:
    PagePrinter(GtkWindow* window, WebKitWebView* view, std::optional<std::filesystem::path> pdf_file);

    // Hands the print request to the event loop and returns; the dialog opens after the caller has
    // been answered. While a dialog is open, further requests are dropped.
    void queue();

  private:
    void print();

    GtkWindow* m_window;
    WebKitWebView* m_view;
    std::optional<std::filesystem::path> m_pdf_file;
    bool m_dialog_open = false;
};

} // namespace brindle
