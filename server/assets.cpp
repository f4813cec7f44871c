/*
 * Serves the interface out of a table compiled into the program. A request path is decoded and
 * matched against the table with fallbacks, and the entry found is decompressed anew for each
 * call, so the caller owns the body and may edit it. fill_json_script() makes such an edit,
 * placing data in a page before it is sent.
 */
#include "server/assets.h"

#include "core/base/text.h"

#include <array>
#include <brotli/decode.h>
#include <utility>

namespace brindle {

namespace {

std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits; otherwise the '%' stays as it is. "%64" gives 6 * 16 + 4
        // = 100, which is 'd'. Decoded bytes aren't read again, so "%2541" becomes "%41".
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
            hex_digit_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

const EmbeddedAsset* lookup(std::string_view path) {
    for (const auto& asset : embedded_assets())
        if (path == asset.path)
            return &asset;
    return nullptr;
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
    std::string out(asset.original_size, '\0');
    // Goes in as the room available and comes back as the bytes written. original_size must cover
    // the whole file, since Brotli reports an error when the output doesn't fit.
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(asset.size, asset.data, &size, reinterpret_cast<uint8_t*>(out.data())) !=
        BROTLI_DECODER_RESULT_SUCCESS)
        return std::nullopt;
    out.resize(size);
    return out;
}

} // namespace

std::string content_type_for(std::string_view path) {
    static const std::array<std::pair<std::string_view, std::string_view>, 14> types = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
    }};
    // The match is case-sensitive. No listed extension is the ending of another, so the order of
    // the table doesn't matter.
    for (const auto& [extension, type] : types)
        if (path.ends_with(extension))
            return std::string(type);
    return "application/octet-stream";
}

std::optional<ServedAsset> find_asset(std::string_view request_path) {
    std::string path = percent_decode(request_path);
    if (path.ends_with('/'))
        path.pop_back();
    if (path.empty())
        path = "/index.html";
    const EmbeddedAsset* asset = lookup(path);
    // "/invoices" is tried as "/invoices", "/invoices.html" and "/invoices/index.html" before the
    // page answers for it. A mistyped file name gets the page too, not a miss.
    for (const std::string& candidate : {path + ".html", path + "/index.html", std::string("/index.html")}) {
        if (asset)
            break;
        asset = lookup(candidate);
    }
    if (!asset)
        return std::nullopt;
    auto body = decompress(*asset);
    if (!body)
        return std::nullopt;
    // The type follows the entry that answered, because a route such as "/dashboard" has no
    // extension of its own.
    return ServedAsset{asset->path, content_type_for(asset->path), std::move(*body)};
}

bool fill_json_script(std::string& page, std::string_view id, std::string_view json) {
    std::string element = "<script type=\"application/json\" id=\"" + std::string(id) + "\"></script>";
    auto at = page.find(element);
    if (at == std::string::npos)
        return false;
    // In JSON these three characters occur only inside strings, where the escapes mean the same
    // characters, so a parser gets the data back unchanged.
    std::string escaped;
    escaped.reserve(json.size());
    for (char c : json) {
        switch (c) {
        case '<':
            escaped += "\\u003c";
            break;
        case '>':
            escaped += "\\u003e";
            break;
        case '&':
            escaped += "\\u0026";
            break;
        default:
            escaped += c;
        }
    }
    page.insert(at + element.size() - std::string_view("</script>").size(), escaped);
    return true;
}

} // namespace brindle
