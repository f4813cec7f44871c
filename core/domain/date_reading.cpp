/*
 * Reads a date cell into a calendar day and places that day at local midnight. read_calendar_day()
 * picks one of three readers from the first characters, and the choice is final: the readers share
 * one Scanner that only moves forward. Whatever the reader leaves must then be consumed in full as
 * a time of day. The readers return numbers as written, and the month and day are checked against
 * the calendar once, at the end.
 */
#include "core/domain/date_reading.h"

#include "core/base/text.h"
#include "core/format/calendar.h"

#include <array>
#include <string>

namespace brindle {

namespace {

// named() turns a position into a number from 1, so January must stay first.
constexpr std::array<std::string_view, 12> month_names = {"january",   "february", "march",    "april",
                                                          "may",       "june",     "july",     "august",
                                                          "september", "october",  "november", "december"};
// Only whether a word matches is used here, not which day it names.
constexpr std::array<std::string_view, 7> weekday_names = {"monday", "tuesday",  "wednesday", "thursday",
                                                           "friday", "saturday", "sunday"};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A word names one of `names` when it is the whole name or its first three letters ("sept" too).
std::optional<int> named(std::string_view word, const auto& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string_view name = names[i];
        // The comparison is exact, so the word must arrive in lower case, as Scanner::word()
        // delivers it. "mar" and "march" match, "marc" does not.
        if (word == name || word == name.substr(0, 3) || (word == "sept" && name == "september"))
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

bool is_leap(int year) {
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1..12, since it indexes the table. read_calendar_day() checks that before it
// calls.
int days_in_month(int year, int month) {
    constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// The digit count is kept beside the value because it carries meaning: "25" is a short year, "025"
// is no year at all.
struct Number {
    int value = 0;
    std::size_t length = 0;
};

// Reads a text left to right; every reader answers whether it found what it reads.
class Scanner {
  public:
    // The scanner keeps a view, so the text must outlive it.
    explicit Scanner(std::string_view text) : m_text(text) {}

    bool done() const { return m_pos == m_text.size(); }
    // The '\0' at the end is neither digit nor letter, so digit_next() and letter_next() need no
    // end check of their own.
    char peek() const { return done() ? '\0' : m_text[m_pos]; }

    bool take(char c) {
        if (done() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    // Blanks of any kind (a no-break space between the parts of a date too).
    bool take_blanks() {
        std::size_t start = m_pos;
        while (std::size_t length = white_space_at(m_text.substr(m_pos)))
            m_pos += length;
        return m_pos != start;
    }

    // A run of at most `longest` digits; nothing when there is none or the run is longer.
    std::optional<Number> number(std::size_t longest) {
        Number number;
        while (!done() && is_digit(m_text[m_pos])) {
            // A run that is too long fails with its first digits already taken: number(2) on
            // "2025" stops after "20". The position is not put back, so a caller has to give up
            // rather than try another reading.
            if (++number.length > longest)
                return std::nullopt;
            number.value = number.value * 10 + (m_text[m_pos++] - '0');
        }
        if (number.length == 0)
            return std::nullopt;
        return number;
    }

    // A run of letters, lower-cased.
    std::string word() {
        // Without a letter at the position the result is empty and nothing is consumed.
        std::string word;
        while (!done() && is_letter(m_text[m_pos]))
            word += lower(m_text[m_pos++]);
        return word;
    }

    bool digit_next() const { return is_digit(peek()); }
    bool letter_next() const { return is_letter(peek()); }
    // True for a run of exactly four digits, which is what tells "2025-03-15" from "15/03/2025".
    // "45678" does not count.
    bool four_digits_next() const {
        if (m_text.size() - m_pos < 4)
            return false;
        for (std::size_t i = 0; i < 4; ++i)
            if (!is_digit(m_text[m_pos + i]))
                return false;
        return m_text.size() - m_pos == 4 || !is_digit(m_text[m_pos + 4]);
    }

  private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

std::optional<int> day_or_month(Scanner& scanner) {
    // The value may be anything from 0 to 99 here, since the calendar check comes later.
    auto number = scanner.number(2);
    if (!number)
        return std::nullopt;
    return number->value;
}

// Four digits from 1000, or two digits read as 1930..2029.
std::optional<int> year(Scanner& scanner) {
    auto number = scanner.number(4);
    if (!number)
        return std::nullopt;
    if (number->length == 4)
        return number->value >= 1000 ? std::optional<int>(number->value) : std::nullopt;
    // 29 becomes 2029 and 30 becomes 1930. Years of one or three digits fall through to nothing.
    if (number->length == 2)
        return number->value < 30 ? 2000 + number->value : 1900 + number->value;
    return std::nullopt;
}

std::optional<int> month_name(Scanner& scanner) {
    auto month = named(scanner.word(), month_names);
    scanner.take('.'); // "Mar."
    return month;
}

// "st", "nd", "rd" or "th" after a day, or nothing there.
bool ordinal_suffix(Scanner& scanner) {
    if (!scanner.letter_next())
        return true;
    // Any letters directly after the day must be a suffix, so "15Mar" is refused, and "1th" is
    // accepted because the suffix is not matched to the number.
    std::string suffix = scanner.word();
    return suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th";
}

// What separates the parts of a date: one of "-", "/" or ".", or blanks; '\0' when there is none.
char separator(Scanner& scanner) {
    for (char c : {'-', '/', '.'})
        if (scanner.take(c))
            return c;
    return scanner.take_blanks() ? ' ' : '\0';
}

// 2025-03-15, 2025/3/15, 2025.03.15
std::optional<CalendarDay> year_first(Scanner& scanner) {
    auto y = year(scanner);
    char between = separator(scanner);
    // Numbers parted by blanks are not taken for a date, so "2025 03 15" is refused.
    if (!y || between == '\0' || between == ' ')
        return std::nullopt;
    auto m = day_or_month(scanner);
    // The second mark must equal the first, which refuses "2025-03/15".
    if (!m || !scanner.take(between))
        return std::nullopt;
    auto d = day_or_month(scanner);
    if (!d)
        return std::nullopt;
    return CalendarDay{*y, *m, *d};
}

// 15/03/2025, 15-03-25, 15.3.2025, 15 Mar 2025, 15th March 2025, 15-Mar-25
std::optional<CalendarDay> day_first(Scanner& scanner) {
    auto d = day_or_month(scanner);
    if (!d || !ordinal_suffix(scanner))
        return std::nullopt;
    char between = separator(scanner);
    if (between == '\0')
        return std::nullopt;
    // A letter after the separator means a month name. The separators on its two sides may differ
    // then, because the name already makes the order clear.
    if (scanner.letter_next()) {
        auto m = month_name(scanner);
        if (!m || separator(scanner) == '\0')
            return std::nullopt;
        auto y = year(scanner);
        if (!y)
            return std::nullopt;
        return CalendarDay{*y, *m, *d};
    }
    // Blanks are accepted only around a month name: "15 03 2025" is refused.
    if (between == ' ')
        return std::nullopt;
    auto m = day_or_month(scanner);
    if (!m || !scanner.take(between))
        return std::nullopt;
    auto y = year(scanner);
    if (!y)
        return std::nullopt;
    return CalendarDay{*y, *m, *d};
}

// March 15, 2025; Mar 15 2025
std::optional<CalendarDay> month_first(Scanner& scanner, int month) {
    if (!scanner.take_blanks() && !scanner.take('-'))
        return std::nullopt;
    auto d = day_or_month(scanner);
    if (!d || !ordinal_suffix(scanner))
        return std::nullopt;
    bool comma = scanner.take(',');
    // The blanks are tried first so that those after a comma are consumed too. A comma, blanks or
    // both will do, but "15" and the year may not touch.
    if (!scanner.take_blanks() && !comma)
        return std::nullopt;
    auto y = year(scanner);
    if (!y)
        return std::nullopt;
    return CalendarDay{*y, month, *d};
}

// Saturday, 15 March 2025; Sat 15/03/2025; March 15, 2025
std::optional<CalendarDay> named_first(Scanner& scanner) {
    std::string word = scanner.word();
    // The weekday is skipped without being compared with the date that follows.
    if (named(word, weekday_names)) {
        scanner.take('.');
        scanner.take(',');
        scanner.take_blanks();
        if (scanner.digit_next())
            return day_first(scanner);
        if (!scanner.letter_next())
            return std::nullopt;
        // With the weekday gone, the next word has to be the month, as in "Sat, March 15, 2025".
        word = scanner.word();
    }
    auto month = named(word, month_names);
    if (!month)
        return std::nullopt;
    scanner.take('.');
    return month_first(scanner, *month);
}

// What may follow a date: nothing, or a time of day ("T10:30", " 10:30:15.250", " 9:05 pm") with an
// optional offset ("Z", "+01:00", "-0500"). A time out of range means the text is no date.
bool time_of_day_or_nothing(Scanner& scanner) {
    if (scanner.done())
        return true;
    if (!scanner.take('T') && !scanner.take('t') && !scanner.take_blanks())
        return false;
    auto hour = scanner.number(2);
    if (!hour || !scanner.take(':'))
        return false;
    auto minute = scanner.number(2);
    if (!minute || minute->length != 2 || minute->value > 59)
        return false;
    if (scanner.take(':')) {
        auto second = scanner.number(2);
        // 60 is let through for a leap second.
        if (!second || second->length != 2 || second->value > 60)
            return false;
        if (scanner.take('.') || scanner.take(',')) {
            if (!scanner.digit_next())
                return false;
            while (scanner.digit_next())
                scanner.take(scanner.peek());
        }
    }
    scanner.take_blanks();
    std::string word = scanner.word();
    bool half_day = word == "am" || word == "pm";
    // The hour is checked this late because its range depends on the word after the time: 0..23
    // alone, 1..12 with "am" or "pm". So "13:00 pm" and "0:30 am" are refused.
    if (hour->value > (half_day ? 12 : 23) || hour->value < (half_day ? 1 : 0))
        return false;
    // The half-day word used up the first read, so a "z" for the offset needs a second one.
    if (half_day) {
        scanner.take_blanks();
        word = scanner.word();
    }
    if (word == "z")
        return scanner.done();
    if (!word.empty())
        return false;
    if (scanner.take('+') || scanner.take('-')) {
        // Reading up to four digits covers "+0500" and "+01" alike, and a colon may follow only
        // the two-digit form. "+1" fails on its length. Only the shape matters, as the offset is
        // not applied.
        auto hours = scanner.number(4);
        if (!hours || (hours->length != 2 && hours->length != 4))
            return false;
        if (hours->length == 2 && scanner.take(':')) {
            auto minutes = scanner.number(2);
            if (!minutes || minutes->length != 2)
                return false;
        }
    }
    return scanner.done();
}

} // namespace

std::optional<CalendarDay> read_calendar_day(std::string_view text) {
    // This copy has to live as long as the scanner that views it.
    std::string trimmed = trim(text);
    Scanner scanner(trimmed);
    std::optional<CalendarDay> day;
    // This test must come before digit_next(), which is true for a leading year as well.
    if (scanner.four_digits_next())
        day = year_first(scanner);
    else if (scanner.digit_next())
        day = day_first(scanner);
    else if (scanner.letter_next())
        day = named_first(scanner);
    if (!day || !time_of_day_or_nothing(scanner))
        return std::nullopt;
    // The month is tested first, so days_in_month() is never reached with one outside 1..12. For
    // 29/02/2025 it answers 28 and the day is refused.
    if (day->month < 1 || day->month > 12 || day->day < 1 || day->day > days_in_month(day->year, day->month))
        return std::nullopt;
    return day;
}

std::optional<Instant> read_import_date(std::string_view text) {
    auto day = read_calendar_day(text);
    if (!day)
        return std::nullopt;
    return local_midnight(day->year, day->month, day->day);
}

} // namespace brindle
