#include "core/store/json_text.h"

#include "core/base/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brindle {

namespace {

// Deeper than any record nests, and shallow enough that recursion cannot exhaust the stack.
constexpr int deepest_nesting = 256;
// Objects with more members than this find repeated names through a table rather than a scan.
constexpr std::size_t scanned_members = 32;

// Reads one text once: the position never goes back, so a second parse would start at the end.
// Both public methods also check that nothing but blanks follows the value.
class TextParser {
  public:
    explicit TextParser(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    Json parse() {
        Json value = parse_value(0);
        finish();
        return value;
    }

    Json parse_members(const std::function<bool(std::string_view)>& wanted,
                       const std::function<bool(std::string_view)>& wanted_type) {
        // A text that is not an object has no members to choose from and is parsed whole, without
        // asking the filters.
        if (next_character("a missing value") != '{')
            return parse();
        Json object = parse_object_members(wanted, &wanted_type);
        finish();
        return object;
    }

  private:
    // An object with only the members `wanted` accepts; with `wanted_type`, the member "$types"
    // (an object) keeps only the paths `wanted_type` accepts.
    Json parse_object_members(const std::function<bool(std::string_view)>& wanted,
                              const std::function<bool(std::string_view)>* wanted_type) {
        ++m_at;
        Json object(Json::value_t::object);
        // The object's own storage is filled directly, which keeps the members in text order but
        // does not look for repeated names; the loops that fill it must do so.
        auto& members = object.get_ref<Json::object_t&>();
        members.reserve(8);
        if (next_character("an unclosed object") == '}') {
            ++m_at;
        } else {
            std::string name;
            while (true) {
                if (next_character("an unclosed object") != '"')
                    fail("a member without a quoted name");
                ++m_at;
                // read_string appends, so the name of the previous member has to go first. Reusing
                // one string saves an allocation per member.
                name.clear();
                read_string(name);
                expect_colon();
                // A "$types" that is not an object is treated as an ordinary member and put to
                // `wanted`. The inner call gets no type filter, so a "$types" within it is an
                // ordinary name as well.
                bool types = wanted_type && name == "$types" && next_character("a missing value") == '{';
                if (types || wanted(name)) {
                    Json value = types ? parse_object_members(*wanted_type, nullptr) : parse_value(1);
                    // A repeated name keeps its first place and takes its last value:
                    // {"a":1,"b":2,"a":3} becomes a = 3, then b = 2.
                    auto same = members.begin();
                    while (same != members.end() && same->first != name)
                        ++same;
                    if (same == members.end())
                        members.emplace_back(name, std::move(value));
                    else
                        same->second = std::move(value);
                } else {
                    skip_value(1);
                }
                if (ends_after_item('}'))
                    break;
            }
        }
        return object;
    }

    [[noreturn]] static void fail(std::string_view what) {
        throw JsonTextError("not a JSON text: " + std::string(what));
    }

    void finish() {
        // Blanks may follow the value, but the second number in "1 2" is an error.
        skip_space();
        if (m_at != m_end)
            fail("text after the value");
    }

    // Passes what follows a member or an element: answers true at `close`, which ends the object or
    // array, and false at the comma before the next one.
    bool ends_after_item(char close) {
        char after = next_character(close == '}' ? "an unclosed object" : "an unclosed array");
        ++m_at;
        if (after == close)
            return true;
        // After a comma the callers demand another name or value, so a trailing comma as in [1,]
        // fails there.
        if (after != ',')
            fail(close == '}' ? "members not separated by commas" : "elements not separated by commas");
        return false;
    }

    // Passes the colon after a member's name.
    void expect_colon() {
        if (next_character("an unclosed object") != ':')
            fail("a member name without a colon");
        ++m_at;
    }

    // Passes over one value, checking its structure but building nothing; the text of its strings
    // is not checked.
    void skip_value(int depth) {
        switch (next_character("a missing value")) {
        case '{':
        case '[': {
            // skip_value adds the new level itself, while parse_object and parse_array receive it
            // already added; hence the + 1 here and not there.
            if (depth + 1 > deepest_nesting)
                fail("nesting too deep");
            char close = *m_at == '{' ? '}' : ']';
            bool object = close == '}';
            ++m_at;
            if (next_character("an unclosed object or array") == close) {
                ++m_at;
                return;
            }
            while (true) {
                if (object) {
                    if (next_character("an unclosed object") != '"')
                        fail("a member without a quoted name");
                    ++m_at;
                    skip_string();
                    expect_colon();
                }
                skip_value(depth + 1);
                if (ends_after_item(close))
                    return;
            }
        }
        case '"':
            ++m_at;
            skip_string();
            return;
        case 't':
            expect_word("true");
            return;
        case 'f':
            expect_word("false");
            return;
        case 'n':
            expect_word("null");
            return;
        default:
            // The number is converted and then dropped, so a malformed number or one too large for
            // a double fails even in a skipped member.
            parse_number();
        }
    }

    // Passes the rest of a string whose opening quote has been passed.
    void skip_string() {
        while (true) {
            const void* found = std::memchr(m_at, '"', static_cast<std::size_t>(m_end - m_at));
            if (!found)
                fail("an unclosed string");
            const char* quote = static_cast<const char*>(found);
            // The quote ends the string unless an odd number of backslashes stands before it.
            const char* back = quote;
            // Stops at m_at, which is the start of the string or the place just after an escaped
            // quote, so backslashes before that point are not counted twice.
            while (back != m_at && back[-1] == '\\')
                --back;
            // Moved before the test: for an even count the string ends here, and for an odd one
            // the search goes on behind the escaped quote.
            m_at = quote + 1;
            if ((quote - back) % 2 == 0)
                return;
        }
    }

    void skip_space() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // Answers the next character that is not blank but leaves it in place, so a caller can choose
    // by it and step over it itself. `what` describes the failure when the text ends first.
    char next_character(std::string_view what) {
        skip_space();
        if (m_at == m_end)
            fail(what);
        return *m_at;
    }

    void expect_word(std::string_view word) {
        // The length is compared first so that memcmp cannot read beyond the text. Letters after
        // the word, as in "truex", are refused by the next check for a comma, a closing bracket or
        // the end.
        if (static_cast<std::size_t>(m_end - m_at) < word.size() ||
            std::memcmp(m_at, word.data(), word.size()) != 0)
            fail("an unknown word");
        m_at += word.size();
    }

    Json parse_value(int depth) {
        switch (next_character("a missing value")) {
        case '{':
            return parse_object(depth + 1);
        case '[':
            return parse_array(depth + 1);
        case '"': {
            ++m_at;
            std::string text;
            read_string(text);
            return Json(std::move(text));
        }
        case 't':
            expect_word("true");
            return Json(true);
        case 'f':
            expect_word("false");
            return Json(false);
        case 'n':
            expect_word("null");
            return Json(nullptr);
        default:
            // Any other character is taken for the start of a number, and parse_number refuses it
            // if it is not.
            return parse_number();
        }
    }

    Json parse_object(int depth) {
        if (depth > deepest_nesting)
            fail("nesting too deep");
        ++m_at;
        // The members of all open objects share one stack, and those of this object begin at
        // `first`. With {"a":1,"b":{"c":2}} the outer object starts at 0 and pushes a; the inner
        // one starts at 1, pushes c and cuts the stack back to 1 before it returns; then b is
        // pushed at 1. So the range from `first` holds just this object's members when its brace
        // closes.
        const std::size_t first = m_members.size();
        if (next_character("an unclosed object") == '}') {
            ++m_at;
            return Json::object();
        }
        while (true) {
            if (next_character("an unclosed object") != '"')
                fail("a member without a quoted name");
            ++m_at;
            std::string name;
            read_string(name);
            expect_colon();
            Json value = parse_value(depth);
            m_members.emplace_back(std::move(name), std::move(value));
            if (ends_after_item('}'))
                break;
        }
        Json object(Json::value_t::object);
        auto& members = object.get_ref<Json::object_t&>();
        // The number of members is known by now, so the storage is allocated once, repeated names
        // counted in.
        members.reserve(m_members.size() - first);
        if (m_members.size() - first <= scanned_members) {
            for (std::size_t i = first; i < m_members.size(); ++i) {
                auto& [name, value] = m_members[i];
                auto same = members.begin();
                while (same != members.end() && same->first != name)
                    ++same;
                if (same == members.end())
                    members.emplace_back(std::move(name), std::move(value));
                else
                    same->second = std::move(value);
            }
        } else {
            std::unordered_map<std::string_view, std::size_t> places;
            places.reserve(m_members.size() - first);
            for (std::size_t i = first; i < m_members.size(); ++i) {
                auto& [name, value] = m_members[i];
                auto place = places.find(name);
                // The same rule as in the scan: first place, last value.
                if (place != places.end()) {
                    (members.begin() + static_cast<std::ptrdiff_t>(place->second))->second = std::move(value);
                    continue;
                }
                // Keyed by the name where it now lives: reserved, the members never move.
                members.emplace_back(std::move(name), std::move(value));
                // A short string keeps its characters inside the string object, so a view of the
                // name in m_members would not survive the move; the view has to be taken from the
                // name in its final place.
                places.emplace(members.back().first, members.size() - 1);
            }
        }
        // Removes the emptied entries and leaves the stack as the enclosing object had it.
        m_members.resize(first);
        return object;
    }

    Json parse_array(int depth) {
        if (depth > deepest_nesting)
            fail("nesting too deep");
        ++m_at;
        // Works as in parse_object: elements of enclosing arrays lie below `first`, and nested
        // arrays have removed their own by the time they return.
        const std::size_t first = m_elements.size();
        if (next_character("an unclosed array") == ']') {
            ++m_at;
            return Json::array();
        }
        while (true) {
            Json value = parse_value(depth);
            m_elements.push_back(std::move(value));
            if (ends_after_item(']'))
                break;
        }
        Json array(Json::value_t::array);
        auto& elements = array.get_ref<Json::array_t&>();
        elements.reserve(m_elements.size() - first);
        for (std::size_t i = first; i < m_elements.size(); ++i)
            elements.push_back(std::move(m_elements[i]));
        m_elements.resize(first);
        return array;
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // Walks through the number by the JSON grammar before converting it, because from_chars alone
    // would accept forms that JSON forbids, such as "1." or "inf".
    Json parse_number() {
        const char* start = m_at;
        const char* at = m_at;
        bool negative = at != m_end && *at == '-';
        if (negative)
            ++at;
        if (at == m_end || !is_digit(*at))
            fail("an unknown word");
        // Nothing may follow a leading zero: "01" ends after the 0, and the caller then stumbles
        // over the 1.
        if (*at == '0')
            ++at;
        else
            while (at != m_end && is_digit(*at))
                ++at;
        bool whole = true;
        if (at != m_end && *at == '.') {
            whole = false;
            ++at;
            if (at == m_end || !is_digit(*at))
                fail("a number without digits after its point");
            while (at != m_end && is_digit(*at))
                ++at;
        }
        if (at != m_end && (*at == 'e' || *at == 'E')) {
            whole = false;
            ++at;
            if (at != m_end && (*at == '+' || *at == '-'))
                ++at;
            if (at == m_end || !is_digit(*at))
                fail("a number without digits in its exponent");
            while (at != m_end && is_digit(*at))
                ++at;
        }
        m_at = at;
        // Whole numbers stay exact while they fit into 64 bits, signed when negative and unsigned
        // otherwise. One that does not fit, such as 18446744073709551616, falls through and
        // becomes a double. 1.0 and 1e2 are doubles from the start.
        if (whole) {
            if (negative) {
                std::int64_t value = 0;
                if (std::from_chars(start, at, value).ec == std::errc())
                    return Json(value);
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(start, at, value).ec == std::errc())
                    return Json(value);
            }
        }
        double value = 0;
        auto read = std::from_chars(start, at, value);
        // So 1e400 is an error and does not turn into infinity.
        if (read.ec != std::errc() || !std::isfinite(value))
            fail("a number too large for a double");
        return Json(value);
    }

    unsigned read_hex4() {
        if (m_end - m_at < 4)
            fail("a short \\u escape");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hex_digit_value(m_at[i]);
            if (digit < 0)
                fail("a \\u escape that is not hexadecimal");
            // Each digit shifts the earlier ones by four bits: 20AC runs through 2, 32 and 522 to
            // 8364, which is U+20AC.
            value = value * 16 + static_cast<unsigned>(digit);
        }
        m_at += 4;
        return value;
    }

    void read_escape(std::string& into) {
        if (m_at == m_end)
            fail("an unclosed string");
        char kind = *m_at++;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            into += kind;
            return;
        case 'b':
            into += '\b';
            return;
        case 'f':
            into += '\f';
            return;
        case 'n':
            into += '\n';
            return;
        case 'r':
            into += '\r';
            return;
        case 't':
            into += '\t';
            return;
        case 'u':
            break;
        default:
            fail("an unknown escape");
        }
        std::uint32_t code = read_hex4();
        // Half of a surrogate pair is not a character and has no UTF-8 form, so either half alone
        // is an error.
        if (code >= 0xDC00 && code <= 0xDFFF)
            fail("a low surrogate without a high one");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                fail("a high surrogate without a low one");
            m_at += 2;
            std::uint32_t low = read_hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail("a high surrogate without a low one");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(into, code);
    }

    // Checks one multi-byte UTF-8 sequence starting at m_at (RFC 3629: no overlong forms, no
    // surrogates, nothing beyond U+10FFFF) and answers its length.
    std::size_t utf8_length() const {
        auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(m_at[i]); };
        auto continuation = [&](std::ptrdiff_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
            // The end is tested before the byte is read. The callers ask for bytes 1, 2 and 3 in
            // order and stop at the first failure, so a sequence cut off by the end of the text is
            // refused.
            return m_at + i < m_end && byte(i) >= low && byte(i) <= high;
        };
        unsigned char lead = byte(0);
        // C0 and C1 are left out as lead bytes: they could only spell characters below U+0080,
        // which take one byte.
        if (lead >= 0xC2 && lead <= 0xDF && continuation(1))
            return 2;
        // A second byte below A0 would spell a character below U+0800, which fits into two bytes.
        if (lead == 0xE0 && continuation(1, 0xA0) && continuation(2))
            return 3;
        if (((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) && continuation(1) &&
            continuation(2))
            return 3;
        // ED A0 80 would be U+D800, the first surrogate, so the second byte ends at 9F.
        if (lead == 0xED && continuation(1, 0x80, 0x9F) && continuation(2))
            return 3;
        // A second byte below 90 would stay below U+10000, which fits into three bytes.
        if (lead == 0xF0 && continuation(1, 0x90) && continuation(2) && continuation(3))
            return 4;
        if (lead >= 0xF1 && lead <= 0xF3 && continuation(1) && continuation(2) && continuation(3))
            return 4;
        // F4 90 80 80 would be U+110000, just beyond the last character.
        if (lead == 0xF4 && continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3))
            return 4;
        fail("text that is not UTF-8");
    }

    // Reads the rest of a string whose opening quote has been passed, unescaped, into `into`.
    void read_string(std::string& into) {
        while (true) {
            // Plain ASCII is appended in whole runs. A run ends at a quote, a backslash, a control
            // character or a byte from 0x80 up; that one is dealt with below, and then a new run
            // begins.
            const char* run = m_at;
            while (m_at != m_end) {
                auto c = static_cast<unsigned char>(*m_at);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                    break;
                ++m_at;
            }
            into.append(run, m_at);
            if (m_at == m_end)
                fail("an unclosed string");
            auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                ++m_at;
                return;
            }
            if (c == '\\') {
                ++m_at;
                read_escape(into);
            } else if (c < 0x20) {
                fail("a control character in a string");
            } else {
                std::size_t length = utf8_length();
                into.append(m_at, length);
                m_at += length;
            }
        }
    }

    // The text is not copied, so it must outlive the parser. It need not end in a zero byte, which
    // is why the position is compared with m_end before a character is read.
    const char* m_at;
    const char* m_end;
    // The members and elements read so far of the objects and arrays being read, innermost last.
    std::vector<std::pair<std::string, Json>> m_members;
    std::vector<Json> m_elements;
};

} // namespace

Json parse_json_text(std::string_view text) {
    return TextParser(text).parse();
}

Json parse_json_members(std::string_view text, const std::function<bool(std::string_view)>& wanted,
                        const std::function<bool(std::string_view)>& wanted_type) {
    // The filters see the names of the outermost object and the paths in its "$types"; a value
    // that is kept is parsed whole. As the strings of skipped members are not checked, this can
    // accept a text that parse_json_text refuses.
    return TextParser(text).parse_members(wanted, wanted_type);
}

namespace {

bool is_json_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skip_blanks(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_json_blank(text[at]))
        ++at;
}

// The end of the string whose opening quote is at `at`; npos when it does not end. Long texts (a
// receipt's data URL) are passed over a block at a time: only quotes are looked at.
std::size_t string_end(std::string_view text, std::size_t at) {
    std::size_t from = at + 1;
    // Most strings (names, dates, descriptions) are short: looked at byte by byte first.
    for (std::size_t end = std::min(text.size(), from + 32); from < end; ++from) {
        if (text[from] == '\\') {
            // The escaped character lies just past the block. If it is a quote, the search below
            // finds it first and still sees it as escaped, because it counts backslashes back into
            // the block.
            if (++from == end)
                break;
        } else if (text[from] == '"') {
            return from + 1;
        }
    }
    while (from < text.size()) {
        const void* found = std::memchr(text.data() + from, '"', text.size() - from);
        if (!found)
            return std::string_view::npos;
        std::size_t quote = static_cast<const char*>(found) - text.data();
        // Escaped exactly when an odd number of backslashes precedes it.
        std::size_t backslashes = 0;
        // The count stops behind the opening quote, so it covers backslashes from anywhere in the
        // string.
        while (quote - backslashes > at + 1 && text[quote - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return quote + 1;
        from = quote + 1;
    }
    return std::string_view::npos;
}

// The end of the value that starts at `at`; npos when it does not end.
std::size_t value_end(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return std::string_view::npos;
    char first = text[at];
    if (first == '"')
        return string_end(text, at);
    if (first == '{' || first == '[') {
        // Both kinds of bracket share one count, so the result marks where the value ends but does
        // not prove that its brackets match.
        int depth = 0;
        for (std::size_t i = at; i < text.size(); ++i) {
            char c = text[i];
            if (c == '"') {
                // Strings are jumped over whole, so brackets inside them do not count.
                i = string_end(text, i);
                if (i == std::string_view::npos)
                    return i;
                // string_end answers the place after the quote, and the loop adds one more. In
                // {"a":1} it answers 4; set back to 3, the loop goes on at the colon at 4.
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return std::string_view::npos;
    }
    // Numbers and words run up to a comma, a closing bracket, a blank or the end of the text, and
    // are not checked. When nothing stands there the answer is `at` itself, which the caller takes
    // as a missing value.
    std::size_t i = at;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !is_json_blank(text[i]))
        ++i;
    return i;
}

std::optional<std::uint32_t> hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size())
        return std::nullopt;
    std::uint32_t code = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 4, code, 16);
    // from_chars stops quietly at the first character that is not a digit: "12G4" would give 0x12,
    // so all four must have been used.
    if (error != std::errc() || end != text.data() + at + 4)
        return std::nullopt;
    return code;
}

} // namespace

std::string unquote_json_string(std::string_view quoted) {
    // `quoted` must include both of its quotes.
    std::string_view inner = quoted.substr(1, quoted.size() - 2);
    if (inner.find('\\') == std::string_view::npos)
        return std::string(inner);
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') {
            out += inner[i];
            continue;
        }
        // A backslash cannot come last in `inner`, since it would have escaped the closing quote;
        // this holds for strings delimited the way string_end does it.
        char escaped = inner[++i];
        switch (escaped) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            std::uint32_t code = hex4(inner, i + 1).value_or(0xFFFD);
            // Leaves i on the last digit, and the loop steps past it.
            i += 4;
            // The low half would take up the next six characters: the backslash at i + 1, the u at
            // i + 2 and the digits from i + 3 to i + 6.
            if (code >= 0xD800 && code < 0xDC00 && i + 2 < inner.size() && inner[i + 1] == '\\' &&
                inner[i + 2] == 'u') {
                if (auto low = hex4(inner, i + 3); low && *low >= 0xDC00 && *low < 0xE000) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                    i += 6;
                }
            }
            // What is still a surrogate here has no partner and becomes the replacement character
            // U+FFFD, where TextParser would throw.
            if (code >= 0xD800 && code < 0xE000)
                code = 0xFFFD;
            append_utf8(out, code);
            break;
        }
        default:
            out += escaped; // '"', '\\' and '/'
        }
    }
    return out;
}

// Repeated names are listed each time they occur, and text after the closing brace is not looked
// at. On false, `members` may hold those found before the trouble.
bool read_top_level_members(std::string_view text, std::vector<JsonTextMember>& members) {
    members.clear();
    std::size_t at = 0;
    skip_blanks(text, at);
    if (at >= text.size() || text[at] != '{')
        return false;
    ++at;
    skip_blanks(text, at);
    if (at < text.size() && text[at] == '}')
        return true;
    while (at < text.size()) {
        skip_blanks(text, at);
        if (at >= text.size() || text[at] != '"')
            return false;
        std::size_t name_end = string_end(text, at);
        if (name_end == std::string_view::npos)
            return false;
        // name_end is one past the closing quote, so two characters come off: in {"a":1} the quote
        // is at 1 and name_end is 4, which leaves one character from 2.
        std::string_view name = text.substr(at + 1, name_end - at - 2);
        // Names are handed out as they stand in the text, and an escaped one would not compare
        // equal to the name it spells, so the whole text is refused.
        for (char c : name)
            if (c == '\\')
                return false;
        at = name_end;
        skip_blanks(text, at);
        if (at >= text.size() || text[at] != ':')
            return false;
        ++at;
        skip_blanks(text, at);
        std::size_t end = value_end(text, at);
        // An empty value, as in {"a":,"b":1}, ends where it starts.
        if (end == std::string_view::npos || end == at)
            return false;
        // The value stays raw: a string keeps its quotes and escapes, the form unquote_json_string
        // takes.
        members.push_back({name, text.substr(at, end - at)});
        at = end;
        skip_blanks(text, at);
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        return at < text.size() && text[at] == '}';
    }
    // Reached when the text ends after the opening brace or after a comma.
    return false;
}

} // namespace brindle
