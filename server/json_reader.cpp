/*
 * Lets the library's event parser drive a builder, so depth and repeated names are handled as the
 * text is read. Opening a container pushes a frame, and closing it pops the frame and adds its
 * value to the one below; with no frame left, the value is the result. A callback that returns
 * false ends the parse, and the caller gets nothing.
 */
#include "server/json_reader.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace brindle {

namespace {

// Builds the value with an explicit stack. Members go straight onto the end of the ordered object's
// vector; a hash of names per open object finds repeats, where the object's own lookup is linear.
class Builder : public nlohmann::json_sax<Json> {
  public:
    explicit Builder(std::size_t deepest) : m_deepest(deepest) {}

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
    bool string(string_t& value) override { return add(Json(std::move(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool key(string_t& name) override {
        m_open.back().key = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    std::optional<Json> result() { return std::move(m_result); }

  private:
    struct Open {
        Json value;
        // The name waiting for its value. Each frame holds its own, so names inside a nested
        // object leave it untouched until that object closes.
        std::string key;
        std::unordered_map<std::string, std::size_t> places;
    };

    bool open(Json container) {
        // With a limit of 64, the 64th nested container finds 63 open and passes; the 65th finds
        // 64 and ends the parse.
        if (m_open.size() >= m_deepest)
            return false;
        m_open.push_back(Open{std::move(container), {}, {}});
        return true;
    }

    bool close() {
        Json done = std::move(m_open.back().value);
        m_open.pop_back();
        return add(std::move(done));
    }

    bool add(Json value) {
        if (m_open.empty()) {
            m_result = std::move(value);
            return true;
        }
        Open& parent = m_open.back();
        if (parent.value.is_array()) {
            parent.value.get_ref<Json::array_t&>().push_back(std::move(value));
            return true;
        }
        auto& members = parent.value.get_ref<Json::object_t&>();
        // The stored index is where a new member will land: in {"a":1,"a":2,"b":3} the second a
        // finds 0 and overwrites there, and b gets 1. The map copies the name, so the key can
        // still be moved into the member.
        auto [place, added] = parent.places.try_emplace(parent.key, members.size());
        if (added)
            members.Container::emplace_back(std::move(parent.key), std::move(value));
        else
            (members.begin() + static_cast<std::ptrdiff_t>(place->second))->second = std::move(value);
        return true;
    }

    std::size_t m_deepest;
    std::vector<Open> m_open;
    std::optional<Json> m_result;
};

} // namespace

std::optional<Json> read_json(std::string_view text, std::size_t deepest) {
    // The library's lexer takes a NUL as the end of input, so {} followed by a NUL and more text
    // would otherwise read as {}.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    Builder builder(deepest);
    try {
        if (!Json::sax_parse(text.begin(), text.end(), &builder))
            return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    return builder.result();
}

} // namespace brindle
