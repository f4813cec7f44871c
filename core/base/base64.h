#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindle {

// The two forms of Base64 (RFC 4648) Brindle writes: `standard` (section 4, "+" and "/", padded with
// "=" to whole groups of four characters), as data URLs hold it; `url` (section 5, "-" and "_", no
// padding), as PKCE (RFC 7636) wants it.
enum class Base64Form { standard, url };

std::string base64_encode(std::string_view bytes, Base64Form form = Base64Form::standard);

// White space is skipped and padding is optional, but padding that is there must end the text and
// complete its last group. Nothing when the text holds a character outside the form's alphabet,
// ends one character into a group or is padded wrongly.
std::optional<std::string> base64_decode(std::string_view text, Base64Form form = Base64Form::standard);

} // namespace brindle
