/*
 * Turns a stored invoice into a Gmail message and notes the send on the invoice.
 * send_invoice_email takes the access token, checks the recipients, has invoice_mime_message build
 * the mail inside a read transaction, encodes the result and passes it to gmail_send. Only when
 * that returns without throwing does a separate write transaction append to the invoice's log, so
 * a missing record or a refusal by Gmail ends the send before anything is written. Failures travel
 * as Failure exceptions whose kind tells the caller what went wrong.
 */
#include "core/google/invoice_sending.h"

#include "core/base/base64.h"
#include "core/domain/company_profile.h"
#include "core/domain/data_url.h"
#include "core/domain/invoice_email.h"
#include "core/domain/invoice_screen.h"
#include "core/format/mime_message.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

namespace brindle {

namespace {

constexpr const char* send_path = "/gmail/v1/users/me/messages/send";

std::string joined(const std::vector<std::string>& addresses) {
    std::string text;
    for (const std::string& address : addresses) {
        // Looks at the text so far, not at a position, so an empty list gives empty text and
        // {"a@x", "b@x"} gives "a@x, b@x".
        if (!text.empty())
            text += ", ";
        text += address;
    }
    return text;
}

std::string status_text(long status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        // A code without a phrase here is shown as its number, so 418 reads "418".
        return std::to_string(status);
    }
}

// Gmail's own words from an error answer: {"error": {"message": …}}.
std::string refusal_text(const HttpResponse& response) {
    // With exceptions turned off, a body that is not JSON parses to a discarded value. is_object()
    // is false for it, and the status text is used instead.
    Json answer = Json::parse(response.body, nullptr, false);
    if (answer.is_object()) {
        auto error = answer.find("error");
        if (error != answer.end() && error->is_object()) {
            auto message = error->find("message");
            if (message != error->end() && message->is_string() && !message->get<std::string>().empty())
                return message->get<std::string>();
        }
    }
    return status_text(response.status);
}

Json json_list(const std::vector<std::string>& addresses) {
    // Starting from an explicit array makes an empty group [] and not null.
    Json list = Json::array();
    for (const std::string& address : addresses)
        list.push_back(address);
    return list;
}

} // namespace

void gmail_send(HttpTransport& transport, const GoogleConfig& config, const std::string& access_token,
                const std::string& raw) {
    HttpRequest request;
    request.method = "POST";
    request.url = config.api_base + send_path;
    request.headers = {{"Authorization", "Bearer " + access_token}, {"Content-Type", "application/json"}};
    // dump() throws on text that is not valid UTF-8; base64url text is plain ASCII, so it passes.
    request.body = Json{{"raw", raw}}.dump();
    request.stall_timeout = config.stall_timeout;
    request.connect_timeout = config.connect_timeout;
    // A failure thrown by the transport passes through unchanged, so refused_by_service means that
    // an answer did arrive.
    HttpResponse response = transport.send(request);
    if (!response.ok())
        throw Failure("Gmail send failed: " + refusal_text(response), FailureKind::refused_by_service);
}

std::string invoice_mime_message(Store& store, const InvoiceEmailRequest& request) {
    return store.read(
        {"invoices", "clients", "companyProfile", "timeEntries", "mileageEntries"},
        [&](Transaction& transaction) {
            auto invoice = transaction.get("invoices", request.invoice_id);
            if (!invoice)
                throw Failure("Invoice not found.", FailureKind::not_found);
            std::string client_id = text_member(*invoice, "clientId");
            // An empty client id skips the lookup and ends in the same "Client not found." as an
            // id without a record.
            auto client = client_id.empty() ? std::nullopt : transaction.get("clients", client_id);
            if (!client)
                throw Failure("Client not found.", FailureKind::not_found);
            // The company profile is a single record under the number 1, unlike invoices and
            // clients, which have text ids.
            auto profile = transaction.get("companyProfile", 1);
            if (!profile)
                throw Failure("Company profile not found.", FailureKind::not_found);
            auto entry_dates = billed_entry_dates(transaction, request.invoice_id);

            MailMessage message;
            message.to = joined(request.to);
            message.cc = joined(request.cc);
            message.bcc = joined(request.bcc);
            message.subject = invoice_email_subject(*invoice, *profile);
            std::string logo_source;
            // Mail programs do not show data: images; the logo travels as an inline part instead.
            auto drawable = drawable_logo(*profile);
            // The inline part and the address that points to it are set together. When no logo can
            // be read, both stay unset and the message goes out without an image.
            if (auto logo = read_base64_data_url(drawable.value_or(""))) {
                // The type recognised from the bytes wins over the one the data URL declares,
                // which serves only as the fallback.
                std::string media_type = sniff_image_type(logo->bytes).value_or(logo->media_type);
                message.image = InlineImage{std::string(invoice_logo_content_id), media_type, logo->bytes};
                logo_source = "cid:" + std::string(invoice_logo_content_id);
            }
            message.html =
                invoice_email_html(*invoice, *client, *profile, entry_dates, request.message, logo_source);
            message.text = invoice_email_text(*invoice, *client, *profile, entry_dates, request.message);
            return build_mime_message(message);
        });
}

void send_invoice_email(Store& store, HttpTransport& transport, const GoogleConfig& config,
                        const AccessTokenSource& access_token, const InvoiceEmailRequest& request) {
    std::optional<std::string> token = access_token();
    if (!token)
        throw Failure(email_not_connected_message, FailureKind::invalid);
    if (request.to.empty() && request.cc.empty() && request.bcc.empty())
        throw Failure(no_recipients_message, FailureKind::invalid);
    // Gmail takes `raw` in the URL-safe base64 alphabet. Building the message here also raises the
    // not-found failures before any request goes out.
    std::string raw = base64_encode(invoice_mime_message(store, request), Base64Form::url);

    gmail_send(transport, config, *token, raw);

    // Read once, after Gmail's answer, so `sentAt` and `updatedAt` hold the same instant.
    Instant now = store.clock().now();
    store.write({"invoices"}, [&](Transaction& transaction) {
        // Fetched again because the transaction that built the message is over; the log grows from
        // the record as it is now.
        auto invoice = transaction.get("invoices", request.invoice_id);
        if (!invoice)
            throw Failure("Invoice not found.", FailureKind::not_found);
        Json element = Json{{"sentAt", instant_value(now)}, {"to", json_list(request.to)}};
        if (!request.cc.empty())
            element["cc"] = json_list(request.cc);
        if (!request.bcc.empty())
            element["bcc"] = json_list(request.bcc);
        Json log = invoice->value("emailLog", Json::array());
        // value() gives its default only when the key is missing. A stored null or other type
        // comes through as it is and would not be a list to append to.
        if (!log.is_array())
            log = Json::array();
        log.push_back(std::move(element));
        Json change = Json{{"emailLog", std::move(log)}, {"updatedAt", instant_value(now)}};
        std::string status = text_member(*invoice, "status");
        // Other statuses are left out of the change, so a paid invoice stays paid but still gets
        // its log entry.
        if (status == "draft" || status == "printed")
            change["status"] = "sent";
        transaction.update("invoices", request.invoice_id, change);
    });
}

} // namespace brindle
