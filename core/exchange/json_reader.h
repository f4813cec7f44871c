#pragma once

#include "core/store/value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// The bytes of a document, read from the start by each pass over it.
class ByteReader {
  public:
    virtual ~ByteReader() = default;
    // Reads up to `size` bytes; answers 0 at the end.
    virtual std::size_t read(char* into, std::size_t size) = 0;
};

// A document held in a file or in memory (which must outlive the source).
class DocumentSource {
  public:
    static DocumentSource file(std::filesystem::path file);
    static DocumentSource text(std::string_view text);
    // Fails with a message for the user when the file cannot be read.
    std::unique_ptr<ByteReader> open() const;

  private:
    DocumentSource() = default;
    std::filesystem::path m_file;
    std::string_view m_text;
    bool m_is_file = false;
};

// A pull reader of one JSON text from a stream of bytes, with memory bounded by the largest single
// value asked for, never by the text's size. It checks the grammar as it goes (strict JSON: UTF-8,
// no NUL byte, nothing after the value but white space) and refuses nesting deeper than a fixed
// depth before building anything, so that deep input cannot exhaust the stack.
class JsonReader {
  public:
    enum class Token { begin_object, begin_array, string, number, literal_true, literal_false, literal_null };

    // `buffer_bytes`: how much of the input is read at a time.
    JsonReader(ByteReader& input, int deepest_nesting, std::size_t buffer_bytes = 1 << 20);

    // The token that starts the next value: the whole document, an array element or a member's value.
    Token next();
    // Inside an object: reads the next member's name into `name` and answers true, or answers false
    // at the end of the object.
    bool next_member(std::string& name);
    // Inside an array: answers whether another element follows; false at the end of the array.
    bool next_element();
    // The text of a string token (unescaped) or of a number token (as written).
    const std::string& text() const { return m_text; }

    // Reads the rest of a value that starts with `first`: skipped, or built. Containers nested more
    // than `deepest` levels fail with `too_deep`.
    void skip_value(Token first, int deepest, std::string_view too_deep);
    Json read_value(Token first, int deepest, std::string_view too_deep);
    // Reads the rest of a value as read_value does, failing where and as it fails (a name repeated in
    // an object, a number out of range), without building it.
    void check_value(Token first, int deepest, std::string_view too_deep);

    // Checks that nothing but white space follows the document's value.
    void finish();

    // Copies into `into` the text of the value that follows (from its first byte, after any white
    // space) until end_capture(), which answers whether that text is written as the store writes
    // JSON: compact, with no escape but the short ones, and numbers as they read back. Such text is
    // what dumping the value read would give, so it can be kept as it is.
    void begin_capture(std::string& into);
    bool end_capture();

  private:
    [[noreturn]] void fail(std::string_view what) const;
    Token next_token(bool keep_text);
    // Inside an object: reads the next member's name (into m_text when `keep`), up to its colon.
    bool next_member_name(bool keep);
    bool next_member_passed_over();
    bool fill();
    char peek_after_space();
    unsigned char take();
    void expect(char character, std::string_view what);
    void enter(char container);
    void read_string(bool keep);
    void skip_plain_words();
    void read_escape(bool keep);
    void read_utf8_tail(unsigned char lead, bool keep);
    void read_number();
    bool read_buffered_number();
    void read_number_across_buffers();
    bool number_reads_back() const;
    void read_literal(std::string_view rest);
    Json number_value() const;

    ByteReader& m_input;
    int m_deepest;
    std::vector<char> m_buffer;
    const char* m_position = nullptr;
    const char* m_end = nullptr;
    std::uint64_t m_consumed = 0; // bytes before the buffer's start
    std::string m_text;
    bool m_short_integer = false; // whether the number read is a whole number of at most 18 characters
    // The open containers, '{' or '[', each with whether an element was read in it.
    std::vector<std::pair<char, bool>> m_open;
    std::string* m_capture = nullptr;
    const char* m_capture_from = nullptr; // the first byte in the buffer not yet copied
    bool m_as_written = true;             // whether the captured text is in the stored form
    // The members read so far of the objects read_value is reading, innermost last: an object is
    // built once at its final size, since growing one copies every member it already holds.
    std::vector<std::pair<std::string, Json>> m_members;
    std::vector<std::string> m_names; // the same, for check_value: the names only
};

} // namespace brindle
