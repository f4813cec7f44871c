/*
 * Looks up the fixed table of expense boxes in both directions, from a box number to its label and
 * from free text to a box number. The text lookup tries a leading number, then a whole label, then
 * a label's first three words. The first hit ends the search, so a valid number wins over whatever
 * words follow it.
 */
#include "core/domain/expense_categories.h"

#include <charconv>
#include <string>
#include <vector>

namespace brindle {

namespace {

// Changes A to Z alone, so the result does not depend on the locale and other bytes stay as they
// are.
std::string lower_case(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::vector<std::string> first_words(std::string_view text, std::size_t count) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (words.size() < count) {
        while (at < text.size() && is_blank(text[at]))
            ++at;
        if (at == text.size())
            break;
        std::size_t end = at;
        while (end < text.size() && !is_blank(text[end]))
            ++end;
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// Ignores what follows the digits: "15 Repairs" gives 15. A number outside 11 to 19, or too large
// to hold, gives nothing, and the caller goes on to the labels.
std::optional<int> leading_box(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at]))
        ++at;
    long long number = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), number);
    if (error != std::errc() || number < 11 || number > 19)
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

bool is_expense_category(int box) {
    for (const auto& category : expense_categories)
        if (category.box == box)
            return true;
    return false;
}

std::string_view expense_category_label(int box) {
    for (const auto& category : expense_categories)
        if (category.box == box)
            return category.label;
    return unfiled_expense_label;
}

std::optional<int> expense_category_named(std::string_view text) {
    if (auto box = leading_box(text))
        return box;
    std::string lowered = lower_case(text);
    for (const auto& category : expense_categories)
        if (lower_case(category.label) == lowered)
            return category.box;
    // A word also matches inside a longer one, and table order settles a text that fits several
    // rows.
    for (const auto& category : expense_categories) {
        bool all_found = true;
        for (const auto& word : first_words(lower_case(category.label), 3))
            all_found = all_found && lowered.find(word) != std::string::npos;
        if (all_found)
            return category.box;
    }
    return std::nullopt;
}

} // namespace brindle
