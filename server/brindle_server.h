#pragma once

#include "core/base/clock.h"
#include "core/media/receipt_image.h"

#include <filesystem>
#include <memory>
#include <string>

namespace brindle {

class LeaseProvider;
class HttpTransport;
class SyncDrive;

struct ServerOptions {
    std::filesystem::path data_directory;
    int port = 0; // 0 lets the system choose
    // Makes a receipt from a picked image file; without one, every upload fails with the form's
    // "Failed to process image".
    ReceiptMaker make_receipt_image = {};
    // Takes and gives back the edit lease; without one editing needs no lease. Tests give their own.
    LeaseProvider* lease_provider = nullptr;
    // Every request to Google goes through this; nullptr: a CurlTransport.
    std::shared_ptr<HttpTransport> google_transport = nullptr;
    // How this device is named in the sync file: "Desktop" in the window, "Web" when served to a browser.
    std::string device_label = "Web";
    // Drive for sync between devices; nullptr: Drive through the Google services. Tests give their own.
    std::shared_ptr<SyncDrive> sync_drive = nullptr;
};

// The local server: the API, the event stream and the interface, on 127.0.0.1 only.
class BrindleServer {
  public:
    BrindleServer(ServerOptions options, const Clock& clock);
    ~BrindleServer();

    // Opens the store (a failure is kept and shown by the page), then binds. Answers the port.
    int start();
    // The address to open, carrying this launch's secret.
    std::string address() const;
    // Serves until stop().
    void run();
    // The window was hidden (minimised, or another desktop shown): unsynced changes are pushed.
    void window_hidden();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace brindle
