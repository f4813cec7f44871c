#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// Whole days since 1970-01-01 of a day of the proleptic Gregorian calendar, and back. Months and days
// out of range are not allowed here (the caller normalises them).
std::int64_t days_from_civil(std::int64_t year, int month, int day);
struct CivilDay {
    std::int64_t year;
    int month; // 1..12
    int day;   // 1..31
};
CivilDay civil_from_days(std::int64_t days);

// The rules of one time zone: its offset from UTC at any instant. Made once, never changed, so it can be
// read from any thread. Built from the system's tz database (the TZif files zic writes) or from a POSIX
// TZ rule, without the C library's process-wide zone (TZ, localtime_r), which a thread cannot change
// for itself.
class TimeZone {
  public:
    // The zone of an IANA name ("Europe/London") from the tz database ($TZDIR, else
    // /usr/share/zoneinfo); nothing when the name is not a zone name or its file is missing or unreadable.
    static std::optional<TimeZone> from_database(std::string_view name);
    // A TZif file's contents (versions 1 to 4); nothing when they are not one.
    static std::optional<TimeZone> from_tzif(std::string name, std::string_view bytes);
    // A POSIX TZ rule such as "GMT0BST,M3.5.0/1,M10.5.0", applied to every year; nothing when it is not one.
    static std::optional<TimeZone> from_posix_rule(std::string name, std::string_view rule);
    // Europe/London by the rules in force since 1996 (GMT; BST from 01:00 UTC on the last Sunday of March
    // to 01:00 UTC on the last Sunday of October) for every year: what a system without a tz database
    // gets. Before 1996 the real history differs.
    static const TimeZone& london_rules();

    const std::string& name() const { return m_name; }

    // Seconds east of UTC in force at `utc_seconds` (seconds since 1970-01-01T00:00:00Z).
    int offset_at(std::int64_t utc_seconds) const;

    // The UTC second at which the wall clock reads `local_seconds` (the local date and time counted as
    // if they were UTC). A time the clocks pass twice gives the earlier instant; a time they skip is read
    // with the offset before the jump, as mktime does, so a skipped midnight gives the instant the day
    // begins.
    std::int64_t utc_of_local(std::int64_t local_seconds) const;

    struct Transition {
        std::int64_t at; // UTC seconds
        int offset;      // seconds east of UTC from then on
    };
    struct DayRule {
        enum class Kind { julian_no_leap, zero_based, month_week_day } kind = Kind::month_week_day;
        int day = 0; // Jn: 1..365; n: 0..365; Mm.w.d: the weekday 0 (Sunday) .. 6
        int month = 0;
        int week = 0;    // 1..5, 5 the last
        int time = 7200; // seconds after local midnight (may be negative or past 24 hours)
    };
    struct Rule {
        int standard = 0; // seconds east of UTC
        std::optional<int> daylight;
        DayRule start;
        DayRule end;
    };

  private:
    TimeZone() = default;
    int rule_offset_at(std::int64_t utc_seconds) const;

    std::string m_name;
    int m_initial = 0;                     // before the first transition
    std::vector<Transition> m_transitions; // ascending
    std::optional<Rule> m_rule;            // after the last transition
};

// The business's time zone: every conversion between instants and calendar days uses it, whatever
// zone the computer is set to. Europe/London (from the tz database, else its built-in rules) until
// set otherwise.
const TimeZone& business_time_zone();
// Makes the named zone the business's; false (and the zone unchanged) when the name is no zone known
// here. Zones once loaded are kept for the life of the process, so a reference answered earlier stays
// valid.
bool use_business_time_zone(std::string_view name);

inline constexpr std::string_view default_business_time_zone = "Europe/London";

// The IANA name of the zone the device is set to, as Google Calendar wants it: from TZ (":Europe/Paris",
// "Europe/Paris" or a path into the tz database), else from where /etc/localtime points; when neither
// names a zone (a POSIX rule such as "GMT0BST", a copied file), "Europe/London".
std::string device_time_zone_name();
std::string device_time_zone_name(const char* tz_variable, const std::filesystem::path& localtime);

} // namespace brindle
