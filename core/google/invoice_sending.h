#pragma once

#include "core/google/google_config.h"
#include "core/google/http_transport.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

class Store;

inline constexpr const char* email_not_connected_message =
    "Not connected to Google. Please connect your account in Settings → Connections.";
inline constexpr const char* no_recipients_message = "No recipient email addresses provided.";

struct InvoiceEmailRequest {
    std::string invoice_id;
    std::vector<std::string> to;
    std::vector<std::string> cc;
    std::vector<std::string> bcc;
    std::string message; // the personal note, possibly empty
};

// Answers the account's valid access token, or nothing when there is no account.
using AccessTokenSource = std::function<std::optional<std::string>()>;

// Sends one message through Gmail (POST /gmail/v1/users/me/messages/send with {"raw": `raw`}). A refusal
// fails with "Gmail send failed: " + Gmail's error message (or the HTTP status text), kind
// refused_by_service; no answer fails offline as the transport does.
void gmail_send(HttpTransport& transport, const GoogleConfig& config, const std::string& access_token,
                const std::string& raw);

// The whole MIME message of an invoice e-mail before encoding, for tests and the sender alike. Reads the
// invoice, client, company profile and billed entries; fails as send_invoice_email does for each.
std::string invoice_mime_message(Store& store, const InvoiceEmailRequest& request);

// Sends the invoice by e-mail and records it, with the checks in this order: an access token
// (email_not_connected_message), a recipient in any group (no_recipients_message), the invoice, its
// client and the company profile; then Gmail; then one update of the invoice: a new `emailLog` element
// (sentAt, to, and cc and bcc only when not empty), `updatedAt`, and "sent" for a draft or printed one.
// Any failure leaves the invoice as it was. Run under the edit lease.
void send_invoice_email(Store& store, HttpTransport& transport, const GoogleConfig& config,
                        const AccessTokenSource& access_token, const InvoiceEmailRequest& request);

} // namespace brindle
