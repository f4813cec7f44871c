/*
 * Finds the UTC offset of a time zone at any instant and turns wall time back into UTC. A zone is
 * built either from a POSIX TZ rule or from a TZif file, whose listed transitions cover the past
 * and whose footer rule covers what follows. Both sources are checked while being read, so that
 * the lookups can rely on ordered transitions and valid indexes. A registry keeps each loaded zone
 * for the life of the process, and an atomic pointer into it marks the business zone in use. The
 * last functions work out the device's zone name from TZ or the localtime link.
 */
#include "core/format/time_zone.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace brindle {

namespace {

constexpr std::int64_t day_seconds = 86400;

// Rounds down for negative values too: second -1 belongs to day -1, where plain division would
// give day 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool is_leap(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(std::int64_t year, int month) {
    constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table directly.
    return month == 2 && is_leap(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

// 0 Sunday .. 6 Saturday; 1 January 1970 was a Thursday.
int weekday_of(std::int64_t days) {
    // Day 0 is a Thursday, hence the 4. Adding 7 after the first remainder keeps days before 1970
    // in range: day -1 gives 3, Wednesday.
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

// --- reading a POSIX TZ rule ---

class RuleReader {
  public:
    explicit RuleReader(std::string_view text) : m_text(text) {}

    bool at_end() const { return m_at == m_text.size(); }
    // Moves on only when the character matches, so optional signs and separators can simply be
    // tried.
    bool take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

    // An abbreviation: three or more letters, or anything between < and >.
    bool name() {
        // The name is skipped, not kept, since only offsets matter. The angle form lets a name
        // hold digits and signs, as in "<+03>-3".
        if (take('<')) {
            std::size_t close = m_text.find('>', m_at);
            if (close == std::string_view::npos)
                return false;
            m_at = close + 1;
            return true;
        }
        std::size_t start = m_at;
        while (m_at < m_text.size() &&
               ((m_text[m_at] >= 'A' && m_text[m_at] <= 'Z') || (m_text[m_at] >= 'a' && m_text[m_at] <= 'z')))
            ++m_at;
        return m_at - start >= 3;
    }

    // Reading at most four digits keeps the value from overflowing before it is compared with the
    // limit.
    std::optional<int> number(int most) {
        std::size_t start = m_at;
        int value = 0;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9' && m_at - start < 4) {
            value = value * 10 + (m_text[m_at] - '0');
            ++m_at;
        }
        if (m_at == start || value > most)
            return std::nullopt;
        return value;
    }

    // [+-]hh[:mm[:ss]] in seconds; hours up to 167, as the rule's times allow.
    std::optional<int> duration() {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        auto hours = number(167);
        if (!hours)
            return std::nullopt;
        int seconds = *hours * 3600;
        if (take(':')) {
            auto minutes = number(59);
            if (!minutes)
                return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                auto rest = number(59);
                if (!rest)
                    return std::nullopt;
                seconds += *rest;
            }
        }
        // The sign covers the whole duration: "-3:30" is -12600 seconds, not -3 hours plus 30
        // minutes.
        return sign * seconds;
    }

    // Reads one of three forms: M month.week.weekday, J with a day from 1 to 365, or a bare day
    // from 0 to 365. Any of them may end in "/time".
    std::optional<TimeZone::DayRule> day_rule() {
        TimeZone::DayRule rule;
        if (take('M')) {
            auto month = number(12);
            if (!month || *month < 1 || !take('.'))
                return std::nullopt;
            auto week = number(5);
            if (!week || *week < 1 || !take('.'))
                return std::nullopt;
            auto weekday = number(6);
            if (!weekday)
                return std::nullopt;
            // For this kind the day field holds the weekday, 0 for Sunday; for the other two it
            // holds the day of the year.
            rule = {TimeZone::DayRule::Kind::month_week_day, *weekday, *month, *week};
        } else if (take('J')) {
            auto day = number(365);
            if (!day || *day < 1)
                return std::nullopt;
            rule = {TimeZone::DayRule::Kind::julian_no_leap, *day};
        } else {
            auto day = number(365);
            if (!day)
                return std::nullopt;
            rule = {TimeZone::DayRule::Kind::zero_based, *day};
        }
        // The time has to be read last, because the assignments above replace the whole rule, its
        // time included. Without "/" it keeps the default of DayRule.
        if (take('/')) {
            auto time = duration();
            if (!time)
                return std::nullopt;
            rule.time = *time;
        }
        return rule;
    }

  private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

// Accepts a rule only if the whole text is used up. "GMT0BST,M3.5.0/1,M10.5.0" gives standard 0,
// daylight 3600 since no second offset is written, a start on the last Sunday of March at 01:00
// and an end on the last Sunday of October.
std::optional<TimeZone::Rule> parse_rule(std::string_view text) {
    RuleReader reader(text);
    TimeZone::Rule rule;
    if (!reader.name())
        return std::nullopt;
    auto standard = reader.duration();
    if (!standard)
        return std::nullopt;
    // POSIX counts hours west of UTC; offsets here are east.
    rule.standard = -*standard;
    if (reader.at_end())
        return rule;
    if (!reader.name())
        return std::nullopt;
    int daylight = rule.standard + 3600;
    // peek returns a null character at the end of the text, so the end has to be tested
    // separately.
    if (reader.peek() != ',' && !reader.at_end()) {
        auto given = reader.duration();
        if (!given)
            return std::nullopt;
        daylight = -*given;
    }
    // Without dates zic writes no daylight time at all.
    if (!reader.take(','))
        return reader.at_end() ? std::optional(rule) : std::nullopt;
    auto start = reader.day_rule();
    if (!start || !reader.take(','))
        return std::nullopt;
    auto end = reader.day_rule();
    if (!end || !reader.at_end())
        return std::nullopt;
    // Daylight time is stored only once both dates are known. rule_changes and rule_offset_at rely
    // on that: where daylight is set, start and end are set too.
    rule.daylight = daylight;
    rule.start = *start;
    rule.end = *end;
    return rule;
}

// The day (days since 1970) a rule names in `year`.
std::int64_t rule_day(const TimeZone::DayRule& rule, std::int64_t year) {
    std::int64_t first = days_from_civil(year, 1, 1);
    switch (rule.kind) {
    case TimeZone::DayRule::Kind::julian_no_leap:
        // 29 February is never counted: J60 is always 1 March.
        return first + rule.day - 1 + (is_leap(year) && rule.day >= 60 ? 1 : 0);
    case TimeZone::DayRule::Kind::zero_based:
        // Unlike the J form, this one counts 29 February, so day 59 is 29 February in a leap year
        // and 1 March in others.
        return first + rule.day;
    case TimeZone::DayRule::Kind::month_week_day: {
        std::int64_t month_start = days_from_civil(year, rule.month, 1);
        // Finds the first such weekday of the month, then adds whole weeks. Week 5 means the last
        // one, so the loop steps back when the month is too short: for M10.5.0 in 2024, 1 October
        // is a Tuesday, which gives 1 + 5 + 28 = 34 and then 27.
        int day = 1 + (rule.day - weekday_of(month_start) + 7) % 7 + 7 * (rule.week - 1);
        while (day > days_in_month(year, rule.month))
            day -= 7;
        return month_start + day - 1;
    }
    }
    return first;
}

// The year's two changes of a rule with daylight time, in UTC: into daylight time, then out of it
// (out comes first in the southern hemisphere).
std::array<TimeZone::Transition, 2> rule_changes(const TimeZone::Rule& rule, std::int64_t year) {
    // Each change is written in the wall time in force just before it, so the start subtracts the
    // standard offset and the end the daylight one.
    std::int64_t start = rule_day(rule.start, year) * day_seconds + rule.start.time - rule.standard;
    std::int64_t end = rule_day(rule.end, year) * day_seconds + rule.end.time - *rule.daylight;
    return {TimeZone::Transition{start, *rule.daylight}, TimeZone::Transition{end, rule.standard}};
}

// --- reading a TZif file ---

class Bytes {
  public:
    explicit Bytes(std::string_view bytes) : m_bytes(bytes) {}
    // The one bounds check of this reader: integer, byte and skip trust the caller to have asked
    // first. Subtracting instead of adding cannot overflow, as long as m_at never passes the end.
    bool has(std::size_t count) const { return m_bytes.size() - m_at >= count; }
    std::int64_t integer(std::size_t width) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = (value << 8) | static_cast<unsigned char>(m_bytes[m_at + i]);
        m_at += width;
        // Four-byte values are big-endian and signed, so they are narrowed to 32 bits to carry the
        // sign over: FF FF F1 F0 is -3600, an offset one hour west.
        if (width == 4)
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return static_cast<std::int64_t>(value);
    }
    unsigned char byte() { return static_cast<unsigned char>(m_bytes[m_at++]); }
    void skip(std::size_t count) { m_at += count; }
    std::string_view rest() const { return m_bytes.substr(m_at); }

  private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

struct TzifCounts {
    std::int64_t isut, isstd, leap, time, type, chars;
};

// Reads the 44-byte header: 4 bytes of magic, 1 of version, 15 unused and six 4-byte counts, which
// must be read in the order the file stores them.
std::optional<TzifCounts> tzif_header(Bytes& bytes, char& version) {
    if (!bytes.has(44) || bytes.rest().substr(0, 4) != "TZif")
        return std::nullopt;
    bytes.skip(4);
    version = static_cast<char>(bytes.byte());
    bytes.skip(15);
    TzifCounts counts{};
    for (std::int64_t* count :
         {&counts.isut, &counts.isstd, &counts.leap, &counts.time, &counts.type, &counts.chars}) {
        *count = bytes.integer(4);
        // The limit keeps the size sums small: with 8-byte times, six counts of 100000 make a
        // block of 3,000,000 bytes.
        if (*count < 0 || *count > 100000)
            return std::nullopt;
    }
    // At least one type is needed, because from_tzif takes the first one as the zone's initial
    // offset.
    if (counts.type < 1)
        return std::nullopt;
    return counts;
}

// A transition takes its time plus one byte for its type, a type takes 6 bytes, and a leap second
// takes a time plus a 4-byte correction.
std::size_t tzif_block_size(const TzifCounts& c, std::size_t time_width) {
    return static_cast<std::size_t>(c.time * static_cast<std::int64_t>(time_width) + c.time + c.type * 6 +
                                    c.chars + c.leap * static_cast<std::int64_t>(time_width + 4) + c.isstd +
                                    c.isut);
}

// Zone names are paths under the database's directory: letters, digits and "/_+-", no "." parts.
bool is_zone_name(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '/' || name.back() == '/')
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
              c == '_' || c == '+' || c == '-'))
            return false;
    return name.find("//") == std::string_view::npos;
}

} // namespace

// Counts years from March, so that a leap day comes last and shifts no month. January and February
// therefore belong to the year before, and 719468 moves day 0 from 1 March of year 0 to 1 January
// 1970.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    std::int64_t era = floor_div(year, 400);
    std::int64_t year_of_era = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92
    // and so on.
    std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The inverse of days_from_civil. Day 0 becomes 719468, which is era 4, year 369 of it and day 306
// of the March-based year; that is shifted month 10, so 1 January, and the year goes up by one to
// 1970.
CivilDay civil_from_days(std::int64_t days) {
    days += 719468;
    std::int64_t era = floor_div(days, 146097);
    std::int64_t day_of_era = days - era * 146097;
    // The divisions take out the leap days before dividing by 365. The last term matters on day
    // 146096 alone, the final day of an era, which would otherwise land in year 400.
    std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    return {year_of_era + era * 400 + (month <= 2), month, day};
}

std::optional<TimeZone> TimeZone::from_posix_rule(std::string name, std::string_view rule) {
    auto parsed = parse_rule(rule);
    if (!parsed)
        return std::nullopt;
    TimeZone zone;
    zone.m_name = std::move(name);
    zone.m_initial = parsed->standard;
    // With no transitions stored, offset_at hands every instant to this rule.
    zone.m_rule = *parsed;
    return zone;
}

std::optional<TimeZone> TimeZone::from_tzif(std::string name, std::string_view contents) {
    Bytes bytes(contents);
    char version = 0;
    auto counts = tzif_header(bytes, version);
    if (!counts)
        return std::nullopt;
    std::size_t width = 4;
    if (version >= '2') {
        // The first block holds 32-bit times only; the second, after its own header, the full ones.
        if (!bytes.has(tzif_block_size(*counts, 4)))
            return std::nullopt;
        bytes.skip(tzif_block_size(*counts, 4));
        counts = tzif_header(bytes, version);
        if (!counts)
            return std::nullopt;
        width = 8;
    }
    // This one check covers all the reads of the block below, which do no checks of their own.
    if (!bytes.has(tzif_block_size(*counts, width)))
        return std::nullopt;
    std::vector<std::int64_t> times;
    for (std::int64_t i = 0; i < counts->time; ++i)
        times.push_back(bytes.integer(width));
    std::vector<unsigned char> kinds;
    for (std::int64_t i = 0; i < counts->time; ++i) {
        kinds.push_back(bytes.byte());
        // Checked here because the value later indexes offsets.
        if (kinds.back() >= counts->type)
            return std::nullopt;
    }
    std::vector<int> offsets;
    for (std::int64_t i = 0; i < counts->type; ++i) {
        std::int64_t offset = bytes.integer(4);
        // Skips the daylight flag and the abbreviation index that follow each offset.
        bytes.skip(2);
        if (offset < -25 * 3600 || offset > 26 * 3600)
            return std::nullopt;
        offsets.push_back(static_cast<int>(offset));
    }
    // Abbreviations, leap seconds and the standard/UT indicators are not needed for offsets.
    bytes.skip(static_cast<std::size_t>(counts->chars + counts->leap * static_cast<std::int64_t>(width + 4) +
                                        counts->isstd + counts->isut));

    TimeZone zone;
    zone.m_name = std::move(name);
    // The first type holds for times before the first transition.
    zone.m_initial = offsets.front();
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Times must strictly increase, since offset_at searches them by bisection.
        if (!zone.m_transitions.empty() && times[i] <= zone.m_transitions.back().at)
            return std::nullopt;
        zone.m_transitions.push_back({times[i], offsets[kinds[i]]});
    }
    if (width == 8) {
        // The footer: the rule for every time after the last transition, between two newlines.
        std::string_view footer = bytes.rest();
        if (footer.size() >= 2 && footer.front() == '\n') {
            std::size_t end = footer.find('\n', 1);
            // In "\nGMT0\n" the second newline is at 5, so 4 characters are taken. Without a
            // closing newline the text is empty and the zone gets no rule; a rule that is there
            // but cannot be read rejects the whole file.
            std::string_view text = footer.substr(1, end == std::string_view::npos ? 0 : end - 1);
            if (!text.empty()) {
                auto rule = parse_rule(text);
                if (!rule)
                    return std::nullopt;
                zone.m_rule = *rule;
            }
        }
    }
    return zone;
}

// Reads the file anew on every call; ZoneRegistry is what keeps the result. A TZDIR that is set
// and not empty replaces the usual directory.
std::optional<TimeZone> TimeZone::from_database(std::string_view name) {
    if (!is_zone_name(name))
        return std::nullopt;
    const char* configured = std::getenv("TZDIR");
    std::string directory = configured && *configured ? configured : "/usr/share/zoneinfo";
    std::ifstream file(directory + "/" + std::string(name), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    std::string bytes = contents.str();
    if (bytes.size() > 1'000'000)
        return std::nullopt;
    return from_tzif(std::string(name), bytes);
}

const TimeZone& TimeZone::london_rules() {
    // The optional is dereferenced unchecked because the literal is known to parse; a change to it
    // must keep that true.
    static const TimeZone zone = *from_posix_rule("Europe/London", "GMT0BST,M3.5.0/1,M10.5.0");
    return zone;
}

// Needs m_rule to be set, which offset_at makes sure of.
int TimeZone::rule_offset_at(std::int64_t utc_seconds) const {
    const Rule& rule = *m_rule;
    if (!rule.daylight)
        return rule.standard;
    std::int64_t year = civil_from_days(floor_div(utc_seconds + rule.standard, day_seconds)).year;
    // The changes of the years around it, in order: the last one at or before the instant decides.
    std::array<Transition, 6> changes{};
    // The year before is needed because early in a year the last change lies in the previous one:
    // in the southern hemisphere, January is still in the daylight time begun months earlier.
    for (int i = 0; i < 3; ++i) {
        auto year_changes = rule_changes(rule, year - 1 + i);
        changes[static_cast<std::size_t>(2 * i)] = year_changes[0];
        changes[static_cast<std::size_t>(2 * i + 1)] = year_changes[1];
    }
    // Each pair is stored start first, which is not time order where daylight time runs over the
    // new year.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Transition& a, const Transition& b) { return a.at < b.at; });
    int offset = rule.standard;
    for (const Transition& change : changes)
        if (change.at <= utc_seconds)
            offset = change.offset;
    return offset;
}

// From the last transition on, the rule decides if there is one, else the last offset stays.
// Earlier instants take the offset of the latest transition at or before them, or m_initial when
// none precedes them.
int TimeZone::offset_at(std::int64_t utc_seconds) const {
    if (!m_transitions.empty() && utc_seconds >= m_transitions.back().at)
        return m_rule ? rule_offset_at(utc_seconds) : m_transitions.back().offset;
    auto after = std::upper_bound(m_transitions.begin(), m_transitions.end(), utc_seconds,
                                  [](std::int64_t at, const Transition& t) { return at < t.at; });
    if (after != m_transitions.begin())
        return std::prev(after)->offset;
    // A zone made from a rule alone gets here, as both tests above need a transition.
    if (m_transitions.empty() && m_rule)
        return rule_offset_at(utc_seconds);
    return m_initial;
}

std::int64_t TimeZone::utc_of_local(std::int64_t local_seconds) const {
    // Every answer lies within a day of the wall time, and no zone changes its offset more than twice
    // in two days: the offsets in force at the two ends of that span and between them are the only
    // candidates.
    int before = offset_at(local_seconds - day_seconds);
    int after = offset_at(local_seconds + day_seconds);
    std::array<int, 4> candidates = {before, after, offset_at(local_seconds - before),
                                     offset_at(local_seconds - after)};
    std::optional<std::int64_t> earliest;
    for (int offset : candidates) {
        std::int64_t utc = local_seconds - offset;
        // A candidate counts only if the zone really has that offset at the instant it yields.
        // When clocks go back two can pass, and the earlier wins: 01:30 in London on 27 October
        // 2024 is 00:30 UTC, still in summer time.
        if (offset_at(utc) == offset && (!earliest || utc < *earliest))
            earliest = utc;
    }
    // No candidate passes for a time the clocks skip. 01:30 in London on 31 March 2024 is then
    // read with offset 0 as 01:30 UTC, which the clocks show as 02:30.
    if (earliest)
        return *earliest;
    // Skipped by the clocks: read with the offset in force before the jump.
    return local_seconds - before;
}

namespace {

// Zones are loaded once and kept, so references to them stay valid while another is chosen.
class ZoneRegistry {
  public:
    // The lock is held while the file is read, so two threads cannot load the same zone twice.
    // Failures are not remembered: an unknown name is looked up on disk again each time.
    const TimeZone* find(std::string_view name) {
        std::lock_guard lock(m_mutex);
        auto found = m_zones.find(std::string(name));
        if (found != m_zones.end())
            return found->second.get();
        auto zone = TimeZone::from_database(name);
        // Only the default name has a built-in substitute, so finding it succeeds even without a
        // tz database.
        if (!zone && name == default_business_time_zone)
            zone = TimeZone::london_rules();
        if (!zone)
            return nullptr;
        // The map owns the zones and nothing removes them, which is what allows plain pointers to
        // be handed out.
        return m_zones.emplace(std::string(name), std::make_unique<TimeZone>(std::move(*zone)))
            .first->second.get();
    }

  private:
    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<TimeZone>> m_zones;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
ZoneRegistry& registry() {
    static ZoneRegistry zones;
    return zones;
}

// Null until a zone is chosen or first asked for; afterwards it points to a zone the registry
// owns.
std::atomic<const TimeZone*> chosen_zone{nullptr};

} // namespace

const TimeZone& business_time_zone() {
    const TimeZone* zone = chosen_zone.load(std::memory_order_acquire);
    if (zone)
        return *zone;
    // Never null, because find falls back to the London rules for this name.
    static const TimeZone* london = registry().find(default_business_time_zone);
    const TimeZone* expected = nullptr;
    // Sets the default only if the pointer is still null, so a zone chosen by another thread since
    // the load above is not overwritten. The pointer is then loaded again to return whichever won.
    chosen_zone.compare_exchange_strong(expected, london, std::memory_order_acq_rel);
    return *chosen_zone.load(std::memory_order_acquire);
}

// An unknown name returns false and leaves the current zone in place. References handed out
// earlier stay valid but keep showing the former zone.
bool use_business_time_zone(std::string_view name) {
    const TimeZone* zone = registry().find(name);
    if (!zone)
        return false;
    // Pairs with the acquire loads in business_time_zone, so a thread that sees the pointer also
    // sees the finished zone.
    chosen_zone.store(zone, std::memory_order_release);
    return true;
}

} // namespace brindle

namespace brindle {

namespace {

// The IANA name at the end of a path into a tz database ("/usr/share/zoneinfo/Europe/Paris"), or "".
std::string zone_name_in_path(std::string_view path) {
    // The second marker catches relative paths that start with "zoneinfo/". rfind takes the last
    // match, so a directory of the same name higher up does no harm.
    for (std::string_view marker : {"/zoneinfo/", "zoneinfo/"}) {
        auto at = path.rfind(marker);
        if (at == std::string_view::npos)
            continue;
        std::string_view name = path.substr(at + marker.size());
        // posix/ and right/ are copies of the database under other rules of leap seconds.
        for (std::string_view prefix : {"posix/", "right/"})
            if (name.substr(0, prefix.size()) == prefix)
                name.remove_prefix(prefix.size());
        // Checks the spelling only; the zone may still be absent from the database.
        if (is_zone_name(name))
            return std::string(name);
    }
    return {};
}

} // namespace

// Tries the TZ value first, as a name that loads and then as a path, next the target of the
// localtime link, and last the default name. A POSIX rule in TZ contains a comma or fails to load
// as a file, so it normally falls through to the link.
std::string device_time_zone_name(const char* tz_variable, const std::filesystem::path& localtime) {
    if (tz_variable && *tz_variable) {
        std::string_view tz = tz_variable;
        if (tz.front() == ':')
            tz.remove_prefix(1);
        if (is_zone_name(tz) && TimeZone::from_database(tz))
            return std::string(tz);
        if (std::string name = zone_name_in_path(tz); !name.empty())
            return name;
    }
    std::error_code error;
    // The overload with an error code does not throw when localtime is missing or is a plain file
    // instead of a link.
    std::filesystem::path target = std::filesystem::read_symlink(localtime, error);
    if (!error) {
        if (std::string name = zone_name_in_path(target.string()); !name.empty())
            return name;
    }
    return std::string(default_business_time_zone);
}

std::string device_time_zone_name() {
    // Yields a name and no more: the business zone changes only when a name is passed to
    // use_business_time_zone.
    return device_time_zone_name(std::getenv("TZ"), "/etc/localtime");
}

} // namespace brindle
