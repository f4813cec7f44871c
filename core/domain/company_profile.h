#pragma once

#include "core/store/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle {

class Store;

// The largest logo the profile keeps. The logo travels in every backup, sync file and invoice e-mail.
inline constexpr std::size_t largest_logo_bytes = 1024 * 1024;
inline constexpr std::string_view logo_too_large_message = "The logo must be 1 MB or smaller.";
inline constexpr std::string_view logo_not_image_message =
    "The logo must be a PNG, JPEG, WebP, GIF or SVG image.";
// The receipts' decoding limit, for every frame of the logo together: every window draws the logo, so a
// larger one could take gigabytes of memory at each start.
inline constexpr std::int64_t largest_logo_pixels = 100'000'000;
inline constexpr std::string_view logo_too_many_pixels_message =
    "The logo is larger than 100 megapixels (width × height, counting every frame of an animation). "
    "Choose a smaller one.";

// The company profile screen's working copy as text fields (fyMonth and fyDay as numbers), each missing
// value replaced by the screen's default (country "United Kingdom", the usual sign-off, 6 April), with
// the stored logo and the logo limit: {"form": {...}, "logoDataUrl", "logoLimit": {"bytes","message"}}.
// A store without the profile row reads as an empty profile.
Json company_profile_view(Store& store);

// Checks a logo to be stored: a Base64 data URL of at most largest_logo_bytes whose content is a PNG,
// JPEG, WebP, GIF or SVG image with a readable header of at most largest_logo_pixels. Answers the data
// URL labelled with the type its bytes show. Fails (invalid) otherwise.
std::string checked_logo(std::string_view data_url);

// The profile's logo when it may be drawn: what checked_logo would keep, but for its size in bytes. A
// logo an import or an older version stored over the pixel limit is left out (nothing).
std::optional<std::string> drawable_logo(const Json& profile);

// Saves the working copy (the fields of the view's form, and "logoDataUrl", empty for none) as
// CompanyProfile row 1: text trimmed, optional fields removed when empty, `banking` only when one of
// its fields is filled, `financialYearStart` only when it is not 6 April. The stored logo may be sent
// back unchanged; any other logo is checked first. Fails (invalid) with the screen's message.
void save_company_profile(Store& store, const Json& form);

} // namespace brindle
