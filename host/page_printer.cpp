/*
 * Prints the view through a dialog or straight to a PDF, depending on whether a path was given. A
 * request passes through an idle callback to print(), so the caller returns first. The dialog
 * branch blocks in a nested event loop, while the file branch starts a run that ends later in a
 * signal handler.
 */
#include "host/page_printer.h"

#include "host/gobject_ptr.h"

#include <iostream>
#include <webkit2/webkit2.h>

namespace brindle {

PagePrinter::PagePrinter(GtkWindow* window, WebKitWebView* view,
                         std::optional<std::filesystem::path> pdf_file)
    : m_window(window), m_view(view), m_pdf_file(std::move(pdf_file)) {}

void PagePrinter::queue() {
    // The callback holds a bare pointer, so the printer must still exist when the loop becomes
    // idle.
    g_idle_add_once(
        +[](gpointer self) { static_cast<PagePrinter*>(self)->print(); }, this);
}

void PagePrinter::print() {
    // The nested loop of an open dialog can run another queued print(), which has to stop here.
    if (m_dialog_open)
        return;
    GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(m_view));
    g_signal_connect(operation.get(), "failed",
                     G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer) {
                         std::cerr << "Printing failed: " << error->message << std::endl;
                     }),
                     nullptr);

    if (!m_pdf_file) {
        m_dialog_open = true;
        // Runs the dialog in a nested event loop; the page keeps working meanwhile.
        webkit_print_operation_run_dialog(operation.get(), m_window);
        m_dialog_open = false;
        return;
    }

    GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    GCharPtr uri(g_filename_to_uri(std::filesystem::absolute(*m_pdf_file).c_str(), nullptr, nullptr));
    gtk_print_settings_set_printer(settings.get(), "Print to File");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    webkit_print_operation_set_print_settings(operation.get(), settings.get());
    // The reference taken for the print run is dropped when it has finished, failed or not.
    g_signal_connect(operation.get(), "finished",
                     G_CALLBACK(+[](WebKitPrintOperation* finished, gpointer file) {
                         std::cerr << "Printed to " << static_cast<const char*>(file) << std::endl;
                         g_object_unref(finished);
                     }),
                     const_cast<char*>(m_pdf_file->c_str()));
    // The smart pointer lets go when this function returns, perhaps before the run is over, so the
    // run needs its own reference.
    g_object_ref(operation.get());
    webkit_print_operation_print(operation.get());
}

} // namespace brindle
