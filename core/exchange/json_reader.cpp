/*
 * Reads JSON as a stream of tokens from a file or a text, through one buffer that is refilled as
 * it runs out, so a document never has to be in memory as a whole. A caller takes a token with
 * next(), steps through an opened container with next_member or next_element until it returns
 * false, and calls finish() at the end. read_value, check_value and skip_value build on these
 * steps to build, check or pass over one value. The last text or number is left in m_text until
 * the next one overwrites it. While a capture is open, the bytes read are also copied out, and
 * m_as_written records whether their spelling is the store's own.
 */
#include "core/exchange/json_reader.h"

#include "core/base/failure.h"
#include "core/base/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <span>
#include <unistd.h>

namespace brindle {

namespace {

// Owns the descriptor from the constructor to the destructor. Copying is ruled out because two
// owners would close the same descriptor.
class FileReader : public ByteReader {
  public:
    explicit FileReader(const std::filesystem::path& file)
        : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (m_fd < 0)
            throw Failure("Import failed: " + file.string() + " cannot be read.");
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~FileReader() override { ::close(m_fd); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // May return fewer bytes than asked for; 0 means the end of the file. A read interrupted by a
    // signal is tried again, and other errors throw, so a failed read is not taken for the end.
    std::size_t read(char* into, std::size_t size) override {
        while (true) {
            ssize_t count = ::read(m_fd, into, size);
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR)
                throw Failure("Import failed: the file could not be read to its end.");
        }
    }

  private:
    int m_fd;
};

// Holds only a view, so the text must outlive the reader.
class TextReader : public ByteReader {
  public:
    explicit TextReader(std::string_view text) : m_rest(text) {}
    std::size_t read(char* into, std::size_t size) override {
        // Once the text is used up this gives 0, the same sign for the end that FileReader
        // returns.
        std::size_t count = std::min(size, m_rest.size());
        std::memcpy(into, m_rest.data(), count);
        m_rest.remove_prefix(count);
        return count;
    }

  private:
    std::string_view m_rest;
};

// Bytes that stand for themselves inside a string: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> plain_bytes = [] {
    std::array<bool, 256> table{};
    // 0x7F is included, since JSON asks for an escape only for the quote, the backslash and bytes
    // below 0x20. Bytes from 0x80 up stay false and go through the UTF-8 check.
    for (int byte = 0x20; byte < 0x80; ++byte)
        table[byte] = byte != '"' && byte != '\\';
    return table;
}();

// These are the four whitespace characters of JSON; std::isspace would also accept a vertical tab
// and a form feed.
bool is_space(char character) {
    return character == ' ' || character == '\n' || character == '\r' || character == '\t';
}

// Objects of a few members are checked pair by pair; larger ones by sorting their names.
template <typename Members, typename Name> void refuse_repeated_name(const Members& members, Name&& name_of) {
    // Holds a view into the members, so name_of has to return a view of the stored name and not of
    // a temporary.
    std::optional<std::string_view> repeated;
    // At 31 members the pairwise check costs at most 31 * 30 / 2 = 465 comparisons and needs no
    // allocation.
    if (members.size() < 32) {
        for (auto i = members.begin(); i != members.end() && !repeated; ++i)
            for (auto j = std::next(i); j != members.end(); ++j)
                if (name_of(*i) == name_of(*j)) {
                    repeated = name_of(*i);
                    break;
                }
    } else {
        std::vector<std::string_view> names;
        names.reserve(members.size());
        for (const auto& member : members)
            names.push_back(name_of(member));
        // Sorting brings equal names next to each other, so comparing neighbours is enough. Only
        // the views are moved; the members keep their order.
        std::sort(names.begin(), names.end());
        if (auto found = std::adjacent_find(names.begin(), names.end()); found != names.end())
            repeated = *found;
    }
    if (repeated)
        throw Failure("The export file is not valid: an object holds the member \"" + std::string(*repeated) +
                      "\" twice");
}

} // namespace

DocumentSource DocumentSource::file(std::filesystem::path file) {
    DocumentSource source;
    source.m_file = std::move(file);
    source.m_is_file = true;
    return source;
}

DocumentSource DocumentSource::text(std::string_view text) {
    DocumentSource source;
    source.m_text = text;
    return source;
}

// Each call returns a new reader at the first byte, which lets one source be read in several
// passes.
std::unique_ptr<ByteReader> DocumentSource::open() const {
    if (m_is_file)
        return std::make_unique<FileReader>(m_file);
    return std::make_unique<TextReader>(m_text);
}

// A buffer of size zero would make each read return 0 and look like the end of the input; the
// minimum of 64 bytes rules that out. The position starts equal to the end, so the first look at
// the input fills the buffer.
JsonReader::JsonReader(ByteReader& input, int deepest_nesting, std::size_t buffer_bytes)
    : m_input(input), m_deepest(deepest_nesting), m_buffer(std::max<std::size_t>(buffer_bytes, 64)) {
    m_position = m_end = m_buffer.data();
}

void JsonReader::fail(std::string_view what) const {
    // The offset is the total of the earlier buffers plus the place in this one: after two full
    // buffers of 64 bytes, position 5 is byte 133, counted from 0.
    std::uint64_t at = m_consumed + static_cast<std::uint64_t>(m_position - m_buffer.data());
    throw Failure("The export file is not valid JSON (" + std::string(what) + " at byte " +
                  std::to_string(at) + ")");
}

// To be called only when the position has reached the end, as unread bytes would be overwritten.
// The captured bytes are saved and m_consumed is raised before the read, while the old contents
// and the old end still stand. At the end of the input it returns false and leaves the buffer
// empty.
bool JsonReader::fill() {
    if (m_capture) {
        m_capture->append(m_capture_from, m_end);
        m_capture_from = m_buffer.data();
    }
    m_consumed += static_cast<std::uint64_t>(m_end - m_buffer.data());
    std::size_t count = m_input.read(m_buffer.data(), m_buffer.size());
    m_position = m_buffer.data();
    m_end = m_position + count;
    return count > 0;
}

// Returns the next character without using it up. Running out of input throws, so a returned '\0'
// is a real NUL byte in the document.
char JsonReader::peek_after_space() {
    while (true) {
        const char* start = m_position;
        while (m_position != m_end && is_space(*m_position))
            ++m_position;
        // The store writes no space between tokens, so a space inside a captured value means its
        // text differs from the stored form.
        if (m_position != start && m_capture)
            m_as_written = false;
        if (m_position != m_end)
            return *m_position;
        if (!fill())
            fail("unexpected end of the file");
    }
}

// Returns an unsigned byte so that values from 0x80 up compare as positive numbers in the range
// checks.
unsigned char JsonReader::take() {
    if (m_position == m_end && !fill())
        fail("unexpected end of the file");
    return static_cast<unsigned char>(*m_position++);
}

void JsonReader::expect(char character, std::string_view what) {
    char found = peek_after_space();
    // The position still stands on the unexpected character, so the message gives its offset.
    if (found != character)
        fail(found == '\0' ? "a NUL byte" : what);
    ++m_position;
}

void JsonReader::enter(char container) {
    // With a limit of 3, a fourth container open at the same time is refused. The flag stored with
    // each container tells whether a first member or element has been started, and so whether a
    // comma is due.
    if (static_cast<int>(m_open.size()) >= m_deepest)
        throw Failure("The export file is nested too deeply");
    m_open.emplace_back(container, false);
}

JsonReader::Token JsonReader::next() {
    return next_token(true);
}

// keep_text affects strings only. A number is put in m_text either way, because its range and
// spelling are judged from there.
JsonReader::Token JsonReader::next_token(bool keep_text) {
    char found = peek_after_space();
    switch (found) {
    case '{':
        ++m_position;
        enter('{');
        return Token::begin_object;
    case '[':
        ++m_position;
        enter('[');
        return Token::begin_array;
    case '"':
        ++m_position;
        read_string(keep_text);
        return Token::string;
    case 't':
        read_literal("true");
        return Token::literal_true;
    case 'f':
        read_literal("false");
        return Token::literal_false;
    case 'n':
        read_literal("null");
        return Token::literal_null;
    case '\0':
        fail("a NUL byte");
    default:
        if (found == '-' || (found >= '0' && found <= '9')) {
            read_number();
            return Token::number;
        }
        fail("a value was expected");
    }
}

bool JsonReader::next_member(std::string& name) {
    if (!next_member_name(true))
        return false;
    // The name has to be copied out now, as reading the member's value may overwrite m_text.
    name = m_text;
    expect(':', "':' was expected");
    return true;
}

bool JsonReader::next_member_passed_over() {
    if (!next_member_name(false))
        return false;
    expect(':', "':' was expected");
    return true;
}

bool JsonReader::next_member_name(bool keep) {
    // Needs an object as the innermost open container. The reference points into m_open and is no
    // longer valid once the container is popped, so the closing branch returns without touching
    // it.
    bool& started = m_open.back().second;
    char found = peek_after_space();
    if (found == '}') {
        ++m_position;
        m_open.pop_back();
        return false;
    }
    if (started)
        expect(',', "',' or '}' was expected");
    started = true;
    // This also refuses a trailing comma: in {"a":1,} the comma is accepted and the closing brace
    // is then found where a name has to start.
    expect('"', "a member name was expected");
    read_string(keep);
    return true;
}

bool JsonReader::next_element() {
    bool& started = m_open.back().second;
    char found = peek_after_space();
    if (found == ']') {
        ++m_position;
        m_open.pop_back();
        return false;
    }
    // For [1,] the comma is accepted and true is returned; the caller's next token then finds the
    // bracket and fails because a value was expected.
    if (started)
        expect(',', "',' or ']' was expected");
    started = true;
    return true;
}

// Starts after the opening quote and ends after the closing one. With keep false the text goes
// through the same checks but m_text stays empty.
void JsonReader::read_string(bool keep) {
    m_text.clear();
    while (true) {
        if (m_position == m_end && !fill())
            fail("unexpected end of the file");
        const char* start = m_position;
        skip_plain_words();
        while (m_position != m_end && plain_bytes[static_cast<unsigned char>(*m_position)])
            ++m_position;
        if (keep)
            m_text.append(start, m_position);
        // The run reached the end of the buffer, and the next turn of the loop refills it. The
        // part read so far is already in m_text.
        if (m_position == m_end)
            continue;
        unsigned char byte = static_cast<unsigned char>(*m_position++);
        if (byte == '"')
            return;
        if (byte == '\\') {
            read_escape(keep);
            continue;
        }
        if (byte == 0) {
            // Steps back onto the offending byte so that the message gives its offset and not the
            // one after it.
            --m_position;
            fail("a NUL byte");
        }
        if (byte < 0x20) {
            --m_position;
            fail("a control character in a text");
        }
        read_utf8_tail(byte, keep);
    }
}

// Passes over plain bytes eight at a time, stopping at the first word that may hold another (long
// texts, such as receipt photos, are mostly plain).
void JsonReader::skip_plain_words() {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    // Fewer than eight bytes at the end of the buffer are left to the caller's byte loop, which
    // also finds the exact place within a word that stopped this one.
    while (m_end - m_position >= 8) {
        std::uint64_t word;
        std::memcpy(&word, m_position, 8);
        // XOR turns a byte equal to the quote into 0, and (x - 1) & ~x sets the top bit for 0: a
        // quote gives 0xFF, while 'A' gives 0x63 and then 0x62 & 0x9C = 0. The test against 0x20
        // works alike, and a byte from 0x80 up has its top bit set already.
        std::uint64_t quote = word ^ (ones * '"');
        std::uint64_t backslash = word ^ (ones * '\\');
        std::uint64_t special = (word | ((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) |
                                 ((backslash - ones) & ~backslash)) &
                                highs;
        if (special)
            return;
        m_position += 8;
    }
}

void JsonReader::read_escape(bool keep) {
    unsigned char kind = take();
    char plain = 0;
    switch (kind) {
    case '"':
        plain = '"';
        break;
    case '\\':
        plain = '\\';
        break;
    case '/':
        plain = '/';
        break;
    case 'b':
        plain = '\b';
        break;
    case 'f':
        plain = '\f';
        break;
    case 'n':
        plain = '\n';
        break;
    case 'r':
        plain = '\r';
        break;
    case 't':
        plain = '\t';
        break;
    case 'u':
        // Written without an escape, or as a short one, by the store.
        m_as_written = false;
        break;
    default:
        fail("an invalid escape in a text");
    }
    // The store writes a slash without the backslash.
    if (kind == '/')
        m_as_written = false;
    if (plain) {
        if (keep)
            m_text += plain;
        return;
    }
    auto hex4 = [&] {
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            // Digits come through take(), so an escape may be split between two buffers.
            unsigned char digit = take();
            code <<= 4;
            if (digit >= '0' && digit <= '9')
                code |= digit - '0';
            else if (digit >= 'a' && digit <= 'f')
                code |= digit - 'a' + 10;
            else if (digit >= 'A' && digit <= 'F')
                code |= digit - 'A' + 10;
            else
                fail("an invalid \\u escape in a text");
        }
        return code;
    };
    std::uint32_t code = hex4();
    if (code >= 0xDC00 && code <= 0xDFFF)
        fail("a lone surrogate in a text");
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (take() != '\\' || take() != 'u')
            fail("a lone surrogate in a text");
        std::uint32_t low = hex4();
        if (low < 0xDC00 || low > 0xDFFF)
            fail("a lone surrogate in a text");
        // Each half of the pair gives ten bits: D83D and DE00 make 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    if (keep)
        append_utf8(m_text, code);
}

void JsonReader::read_utf8_tail(unsigned char lead, bool keep) {
    int count = 0;
    // The narrowed bounds apply to the second byte only. After E0 and F0 they refuse overlong
    // forms, after ED the surrogates, and after F4 code points above 10FFFF. For example E0 80 80
    // fails because 80 is below A0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        fail("invalid UTF-8 in a text");
    }
    if (keep)
        m_text += static_cast<char>(lead);
    for (int i = 0; i < count; ++i) {
        unsigned char byte = take();
        if (byte < low || byte > high)
            fail("invalid UTF-8 in a text");
        low = 0x80;
        high = 0xBF;
        if (keep)
            m_text += static_cast<char>(byte);
    }
}

void JsonReader::read_number() {
    if (!read_buffered_number())
        read_number_across_buffers();
    // Up to 18 characters without a point or exponent stay below 10^18, while a signed 64-bit
    // integer reaches about 9.2 * 10^18, so such numbers need no range check later.
    m_short_integer = m_text.size() <= 18 && std::none_of(m_text.begin(), m_text.end(), [](char c) {
                          return c == '.' || c == 'e' || c == 'E';
                      });
    if (m_capture && !number_reads_back())
        m_as_written = false;
}

// A number wholly in the buffer and well formed, read in place; false leaves the position as it was.
bool JsonReader::read_buffered_number() {
    // Works on a copy of the position, and members change only on success. After false,
    // read_number_across_buffers starts again from the first character and either reads the number
    // or reports the error.
    const char* at = m_position;
    auto digits = [&] {
        const char* first = at;
        while (at != m_end && *at >= '0' && *at <= '9')
            ++at;
        return at != first;
    };
    if (at != m_end && *at == '-')
        ++at;
    // A leading 0 ends the whole part, as JSON requires. In 01 the number is 0, and the 1 is
    // refused by whatever has to come next.
    if (at != m_end && *at == '0')
        ++at;
    else if (!digits())
        return false;
    if (at != m_end && *at == '.') {
        ++at;
        if (!digits())
            return false;
    }
    if (at != m_end && (*at == 'e' || *at == 'E')) {
        ++at;
        if (at != m_end && (*at == '+' || *at == '-'))
            ++at;
        if (!digits())
            return false;
    }
    // The number may go on in the next buffer.
    if (at == m_end)
        return false;
    m_text.assign(m_position, at);
    m_position = at;
    return true;
}

void JsonReader::read_number_across_buffers() {
    m_text.clear();
    // The end of the input reads as '\0' here instead of failing, because a number has no closing
    // character and may be the last thing in the document.
    auto peek = [&]() -> char {
        if (m_position == m_end && !fill())
            return '\0';
        return *m_position;
    };
    auto digits = [&] {
        int count = 0;
        for (char c = peek(); c >= '0' && c <= '9'; c = peek(), ++count)
            m_text += static_cast<char>(take());
        if (count == 0)
            fail("a digit was expected");
        return count;
    };
    if (peek() == '-')
        m_text += static_cast<char>(take());
    if (peek() == '0')
        m_text += static_cast<char>(take());
    else
        digits();
    if (peek() == '.') {
        m_text += static_cast<char>(take());
        digits();
    }
    if (char c = peek(); c == 'e' || c == 'E') {
        m_text += static_cast<char>(take());
        if (char sign = peek(); sign == '+' || sign == '-')
            m_text += static_cast<char>(take());
        digits();
    }
}

// Whether the number's text is the one dumping the value read from it would give.
bool JsonReader::number_reads_back() const {
    // Up to 18 characters, a whole number fits a signed 64-bit integer.
    if (m_short_integer)
        return m_text != "-0";
    const char* first = m_text.data();
    const char* last = first + m_text.size();
    if (m_text.find_first_of(".eE") != std::string::npos) {
        double number = 0;
        auto [end, error] = std::from_chars(first, last, number);
        // The value is written out and compared: 1.5 gives itself back, while 1.50 gives 1.5 and
        // 1E2 gives 100.0.
        return error == std::errc() && end == last && Json(number).dump() == m_text;
    }
    if (m_text == "-0")
        return false;
    // The grammar allows no plus sign or leading zeros, so a whole number that fits one of the two
    // integer types has just one spelling. One that fits neither becomes a double and is written
    // differently.
    std::int64_t integer = 0;
    if (auto [end, error] = std::from_chars(first, last, integer); error == std::errc() && end == last)
        return true;
    std::uint64_t unsigned_integer = 0;
    auto [end, error] = std::from_chars(first, last, unsigned_integer);
    return error == std::errc() && end == last;
}

// next_token has only looked at the first letter, so the word is matched from its start.
void JsonReader::read_literal(std::string_view word) {
    for (char expected : word) {
        if (take() != static_cast<unsigned char>(expected)) {
            --m_position;
            fail("a value was expected");
        }
    }
}

// Reads the number from m_text, so it has to be called before another token is read.
Json JsonReader::number_value() const {
    const char* first = m_text.data();
    const char* last = first + m_text.size();
    // Signed is tried first, then unsigned for values up to 18446744073709551615. A larger whole
    // number falls through to a double, as does a number with a point or exponent.
    if (m_text.find_first_of(".eE") == std::string::npos) {
        std::int64_t integer = 0;
        if (auto [end, error] = std::from_chars(first, last, integer); error == std::errc() && end == last)
            return integer;
        std::uint64_t unsigned_integer = 0;
        if (auto [end, error] = std::from_chars(first, last, unsigned_integer);
            error == std::errc() && end == last)
            return unsigned_integer;
    }
    double number = 0;
    auto [end, error] = std::from_chars(first, last, number);
    // 1e999 does not fit a double and ends here.
    if (error != std::errc() || end != last)
        throw Failure("The export file is not valid JSON (the number " + m_text + " is out of range)");
    return number;
}

// The caller has already read the first token, so a text, number or literal needs no more work.
// With deepest 1, [1] passes and [[1]] throws too_deep. Repeated names and numbers out of range
// are left to check_value.
void JsonReader::skip_value(Token first, int deepest, std::string_view too_deep) {
    if (first != Token::begin_object && first != Token::begin_array)
        return;
    if (deepest <= 0)
        throw Failure(std::string(too_deep));
    // Without building anything: names and texts are checked but not kept.
    if (first == Token::begin_object) {
        while (next_member_passed_over())
            skip_value(next_token(false), deepest - 1, too_deep);
        return;
    }
    while (next_element())
        skip_value(next_token(false), deepest - 1, too_deep);
}

Json JsonReader::read_value(Token first, int deepest, std::string_view too_deep) {
    switch (first) {
    case Token::begin_object: {
        if (deepest <= 0)
            throw Failure(std::string(too_deep));
        // m_members is one stack shared by all nesting levels, and this object's members start at
        // outer. An inner object cuts the stack back to its own start before it returns, so the
        // levels do not mix.
        const std::size_t outer = m_members.size();
        std::string name;
        while (next_member(name)) {
            Json value = read_value(next(), deepest - 1, too_deep);
            m_members.emplace_back(std::move(name), std::move(value));
        }
        // Members are appended in order; an ordered object's own insertion would look each name up.
        Json object = Json::object();
        auto& members = *object.get_ptr<Json::object_t*>();
        members.reserve(m_members.size() - outer);
        for (std::size_t i = outer; i < m_members.size(); ++i)
            members.emplace_back(std::move(m_members[i].first), std::move(m_members[i].second));
        m_members.resize(outer);
        refuse_repeated_name(members, [](const auto& member) -> std::string_view { return member.first; });
        return object;
    }
    case Token::begin_array: {
        if (deepest <= 0)
            throw Failure(std::string(too_deep));
        Json array = Json::array();
        while (next_element())
            array.push_back(read_value(next(), deepest - 1, too_deep));
        return array;
    }
    case Token::string:
        return m_text;
    case Token::number:
        return number_value();
    case Token::literal_true:
        return true;
    case Token::literal_false:
        return false;
    case Token::literal_null:
        break;
    }
    return nullptr;
}

// Applies the same depth, repeated name and number range rules as read_value without building a
// value. Names are kept for the comparison; texts are checked and dropped.
void JsonReader::check_value(Token first, int deepest, std::string_view too_deep) {
    switch (first) {
    case Token::begin_object: {
        if (deepest <= 0)
            throw Failure(std::string(too_deep));
        const std::size_t outer = m_names.size();
        std::string name;
        while (next_member(name)) {
            m_names.push_back(std::move(name));
            check_value(next_token(false), deepest - 1, too_deep);
        }
        // The span is taken only after the members have been read, since nested objects add to
        // m_names and may move its storage.
        std::span<const std::string> names(m_names.begin() + static_cast<std::ptrdiff_t>(outer),
                                           m_names.end());
        refuse_repeated_name(names, [](const std::string& held) -> std::string_view { return held; });
        m_names.resize(outer);
        return;
    }
    case Token::begin_array:
        if (deepest <= 0)
            throw Failure(std::string(too_deep));
        while (next_element())
            check_value(next_token(false), deepest - 1, too_deep);
        return;
    case Token::number:
        // Only a number that reads as a double can be out of range.
        if (!m_short_integer)
            number_value();
        return;
    default:
        return;
    }
}

void JsonReader::begin_capture(std::string& into) {
    // Runs before the capture is set, so space in front of the value is neither copied nor held
    // against its spelling.
    peek_after_space();
    into.clear();
    // Only the address is kept, so the string must stay alive until end_capture. There is room for
    // a single capture at a time.
    m_capture = &into;
    m_capture_from = m_position;
    m_as_written = true;
}

// Must follow begin_capture, and should come right after the value's last token, since whatever
// has been read by then is included. Bytes from earlier buffers were already added by fill(), so
// only the part in the current buffer is missing.
bool JsonReader::end_capture() {
    m_capture->append(m_capture_from, m_position);
    m_capture = nullptr;
    return m_as_written;
}

// peek_after_space cannot be used here because it throws at the end of the input, which is the one
// good outcome in this place. Trailing whitespace is accepted.
void JsonReader::finish() {
    while (true) {
        while (m_position != m_end && is_space(*m_position))
            ++m_position;
        if (m_position != m_end)
            fail(*m_position == '\0' ? "a NUL byte" : "text after the end of the document");
        if (!fill())
            return;
    }
}

} // namespace brindle
