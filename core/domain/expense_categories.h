#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace brindle {

// One row of the SA103 allowable-expenses table: the box number an expense stores, and its label.
struct ExpenseCategory {
    int box;
    std::string_view label;
};

// The nine boxes in the order of every list, select and report that shows them.
inline constexpr std::array<ExpenseCategory, 9> expense_categories = {{
    {11, "Cost of goods bought for resale or goods used"},
    {12, "Car, van and travel expenses"},
    {13, "Wages, salaries and other staff costs"},
    {14, "Rent, rates, power and insurance costs"},
    {15, "Repairs and maintenance of property and equipment"},
    {16, "Accountancy, legal and other professional fees"},
    {17, "Interest and bank and credit card financial charges"},
    {18, "Phone, fax, stationery and other office costs"},
    {19, "Other allowable business expenses"},
}};

// The box a new expense is filed under.
inline constexpr int default_expense_category = 19;

bool is_expense_category(int box);

// How lists show an expense whose number is not one of the nine boxes: it counts in no SA103 figure.
inline constexpr std::string_view unfiled_expense_label = "Other (not in any box)";
// The same in exported files, which other programs and the import read back.
inline constexpr std::string_view unfiled_expense_file_label = "Other";

// The label of a box; unfiled_expense_label for a number that is not in the table.
std::string_view expense_category_label(int box);

// The category a text names, for imports: its leading whole number when that is a box; else the
// label equal to it ignoring case; else the first row whose label's first three words (lower-cased,
// punctuation kept) all occur in the lower-cased text; else nothing.
std::optional<int> expense_category_named(std::string_view text);

} // namespace brindle
