/*
 * Proposes the next invoice number from those already in use. The store overload runs a small
 * streaming reader over each invoice record to pick out its top-level `number`, then hands the
 * collected numbers to the vector overload, which keeps the largest sequence and adds one.
 * Sequences stay decimal text throughout, so a number of any length is handled without overflowing
 * an integer type.
 */
#include "core/domain/invoice_numbering.h"

#include "core/store/store.h"

#include <algorithm>
#include <optional>

namespace brindle {

namespace {

constexpr std::string_view prefix = "INV-";

// The digits of a number of the form "INV-" and digits, without leading zeros ("" for zero); nothing
// for a number of any other form.
std::optional<std::string_view> sequence_of(std::string_view number) {
    if (number.size() <= prefix.size() || number.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view digits = number.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // For all zeros find_first_not_of gives npos, on which substr would throw; the cap at size()
    // makes it an empty view instead. "INV-0099" gives "99", "INV-000" gives "".
    return digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
}

// Compares decimal digit strings without leading zeros by value, whatever their length.
bool is_smaller(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// Carries from the last digit: "129" becomes "130", while "999" turns into "000" and runs off the
// loop, so a 1 goes in front.
std::string plus_one(std::string_view digits) {
    std::string next(digits);
    for (auto position = next.rbegin(); position != next.rend(); ++position) {
        if (*position != '9') {
            ++*position;
            return next;
        }
        *position = '0';
    }
    return "1" + next;
}

// Reads only as far as the record's top-level `number`, so that the invoices' line items are never
// parsed.
class NumberReader : public nlohmann::json_sax<Json> {
  public:
    std::optional<std::string> number;

    bool key(string_t& name) override {
        // Depth 1 is the record itself; a `number` inside a line item sits at depth 3 and is
        // passed over.
        m_next_is_number = m_depth == 1 && name == "number";
        return true;
    }
    bool string(string_t& value) override {
        if (!m_next_is_number)
            return true;
        number = value;
        return false; // found: stop reading
    }
    bool start_object(std::size_t) override { return enter(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_object() override { return leave(); }
    bool end_array() override { return leave(); }
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Clearing the flag keeps the "x" of `"number": ["x"]` from being taken for the record's
    // number.
    bool enter() {
        m_next_is_number = false;
        ++m_depth;
        return true;
    }
    bool leave() {
        --m_depth;
        return true;
    }
    bool value() {
        m_next_is_number = false;
        return true;
    }

    int m_depth = 0;
    bool m_next_is_number = false;
};

} // namespace

std::string next_invoice_number(const std::vector<std::string>& numbers) {
    std::string largest;
    for (const auto& number : numbers) {
        auto sequence = sequence_of(number);
        // Zero is "", the same as the starting value, so "INV-000" alone leads to "INV-001".
        if (sequence && is_smaller(largest, *sequence))
            largest = *sequence;
    }
    std::string next = plus_one(largest.empty() ? "0" : largest);
    if (next.size() < 3)
        next.insert(0, 3 - next.size(), '0');
    return std::string(prefix) + next;
}

std::string next_invoice_number(Transaction& transaction) {
    std::vector<std::string> numbers;
    std::optional<Key> after;
    do {
        // Each call goes on from the key the last one returned; an empty key ends the loop.
        after = transaction.each_stored("invoices", after, 2000, [&numbers](std::string_view doc) {
            NumberReader reader;
            Json::sax_parse(doc, &reader, Json::input_format_t::json, false);
            // A record without a text `number`, or malformed before it, adds nothing.
            if (reader.number)
                numbers.push_back(std::move(*reader.number));
        });
    } while (after);
    return next_invoice_number(numbers);
}

} // namespace brindle
