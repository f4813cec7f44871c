/*
 * Works out when clients are due to be invoiced from the cycle stored with each of them.
 * invoice_cycle_of reads the cycle, and the date functions find the cycle dates around a given
 * moment. Cycle dates are local midnights made from calendar fields, so clock changes do not move
 * them. due_for_invoicing compares those dates with each client's latest invoice and unbilled
 * amount, and the last functions express the cycle as a recurrence rule and a first reminder date.
 */
#include "core/domain/invoice_cycle.h"

#include "core/format/calendar.h"
#include "core/store/record_members.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

constexpr int last_cycle_day = 28; // every month has it
constexpr Instant day_ms = 86'400'000;

bool is_weekly(CycleFrequency frequency) {
    return frequency == CycleFrequency::weekly || frequency == CycleFrequency::fortnightly;
}

// anchor_day + 1 in the 0 Sunday .. 6 Saturday convention LocalTime counts in; Monday (0) is 1.
int cycle_weekday(const InvoiceCycle& cycle) {
    // An anchor outside 0..6 wraps round: 6 gives 0, Sunday, and 7 gives 1, Monday again.
    return ((cycle.anchor_day + 1) % 7 + 7) % 7;
}

// An anchor of 31 becomes 28 and 0 becomes 1. With a day that every month has, stepping by months
// cannot spill into the month after.
int effective_day(const InvoiceCycle& cycle) {
    return std::clamp(cycle.anchor_day, 1, last_cycle_day);
}

// Days from today to the next cycle weekday strictly after it: 1..7.
int days_to_next_weekday(const InvoiceCycle& cycle, const LocalTime& today) {
    // From a Wednesday (3) to a Monday (1): (1 - 3 + 7) % 7 = 5 days. On a Monday the result is 0
    // and becomes 7, because today itself does not count.
    int ahead = (cycle_weekday(cycle) - today.weekday + 7) % 7;
    return ahead == 0 ? 7 : ahead;
}

// `days` may be negative. The day number can leave the month in either direction, and
// local_midnight rolls it into the right one.
Instant day_after(const LocalTime& day, int days) {
    return local_midnight(day.year, day.month, day.day + days);
}

// The quarter dates (effective day, midnight) of the given years, oldest first.
std::vector<Instant> quarter_dates(const InvoiceCycle& cycle, int first_year, int last_year) {
    // Zero-based, for the modulo below. Without an anchor month the quarters start in January.
    int first_month = std::clamp(cycle.anchor_month.value_or(1), 1, 12) - 1;
    std::vector<Instant> dates;
    for (int year = first_year; year <= last_year; ++year)
        for (int k = 0; k < 4; ++k)
            dates.push_back(local_midnight(year, (first_month + 3 * k) % 12 + 1, effective_day(cycle)));
    // An anchor month of 11 produces November, February, May and August of the same year, in that
    // order. Callers take the first or last match, so they need the dates sorted.
    std::sort(dates.begin(), dates.end());
    return dates;
}

// Without an anchor month there is no pattern of quarters, and the date functions fall back on the
// day of the current month.
bool has_quarter_pattern(const InvoiceCycle& cycle) {
    return cycle.frequency == CycleFrequency::quarterly && cycle.anchor_month.has_value();
}

// The first cycle date later than `now` (an instant, not a day): the first reminder and the first
// preview date.
Instant first_date_after(const InvoiceCycle& cycle, Instant now) {
    LocalTime today = local_time(now);
    if (is_weekly(cycle.frequency))
        return day_after(today, days_to_next_weekday(cycle, today));
    if (has_quarter_pattern(cycle)) {
        // Next year's dates all lie ahead of `now`, so two years are enough to find one.
        for (Instant date : quarter_dates(cycle, today.year, today.year + 1))
            if (date > now)
                return date;
    }
    Instant date = local_midnight(today.year, today.month, effective_day(cycle));
    // In December the month becomes 13, which rolls into January of the next year.
    return date > now ? date : local_midnight(today.year, today.month + 1, effective_day(cycle));
}

int whole_days(Instant from, Instant to) {
    // Rounded because a span across a clock change is not a whole number of 24 hours: seven days
    // with one of 23 hours come to about 6.96.
    return static_cast<int>(std::llround(static_cast<double>(to - from) / day_ms));
}

} // namespace

// The spelling must match exactly; any other text, the empty one included, means that there is no
// cycle.
std::optional<CycleFrequency> cycle_frequency(std::string_view text) {
    if (text == "weekly")
        return CycleFrequency::weekly;
    if (text == "fortnightly")
        return CycleFrequency::fortnightly;
    if (text == "monthly")
        return CycleFrequency::monthly;
    if (text == "quarterly")
        return CycleFrequency::quarterly;
    return std::nullopt;
}

std::optional<InvoiceCycle> invoice_cycle_of(const Json& client) {
    const Json* stored = object_member(client, "invoiceCycle");
    if (!stored)
        return std::nullopt;
    auto frequency = cycle_frequency(text_member(*stored, "frequency"));
    if (!frequency)
        return std::nullopt;
    InvoiceCycle cycle;
    cycle.frequency = *frequency;
    // The default depends on the meaning of the anchor: 0 is Monday for the weekly kinds, 1 is the
    // first of the month for the others.
    cycle.anchor_day = static_cast<int>(integer_member(*stored, "anchorDay", is_weekly(*frequency) ? 0 : 1));
    // Left empty when absent, not set to January, because the date functions treat a quarterly
    // cycle without a month differently.
    if (auto month = optional_integer_member(*stored, "anchorMonth"))
        cycle.anchor_month = static_cast<int>(*month);
    return cycle;
}

std::vector<Instant> upcoming_invoice_dates(std::string_view frequency, int anchor_day, int anchor_month,
                                            Instant now) {
    std::vector<Instant> dates;
    auto known = cycle_frequency(frequency);
    if (!known)
        return dates;
    // The anchor month is always set here, so a quarterly preview always follows the quarter
    // pattern.
    InvoiceCycle cycle{*known, anchor_day, anchor_month};
    Instant first = first_date_after(cycle, now);
    LocalTime start = local_time(first);
    switch (cycle.frequency) {
    case CycleFrequency::weekly:
    case CycleFrequency::fortnightly: {
        int step = cycle.frequency == CycleFrequency::weekly ? 7 : 14;
        for (int k = 0; k < 4; ++k)
            dates.push_back(day_after(start, k * step));
        return dates;
    }
    case CycleFrequency::monthly:
        // Steps from the first date, whose day is at most 28, so each month has it. Months past 12
        // roll into the next year.
        for (int k = 0; k < 4; ++k)
            dates.push_back(local_midnight(start.year, start.month + k, start.day));
        return dates;
    case CycleFrequency::quarterly: {
        LocalTime today = local_time(now);
        // This year's remaining dates come first and next year's four fill the list, so there are
        // always four.
        for (Instant date : quarter_dates(cycle, today.year, today.year + 1))
            if (date > now && dates.size() < 4)
                dates.push_back(date);
        return dates;
    }
    }
    return dates;
}

Instant previous_cycle_date(const InvoiceCycle& cycle, Instant now) {
    Instant midnight = start_of_local_day(now);
    LocalTime today = local_time(midnight);
    switch (cycle.frequency) {
    case CycleFrequency::weekly:
        // Zero on the cycle weekday itself, so today can be the previous date. On a Wednesday with
        // a Monday cycle it goes back (3 - 1 + 7) % 7 = 2 days.
        return day_after(today, -((today.weekday - cycle_weekday(cycle) + 7) % 7));
    case CycleFrequency::fortnightly:
        if (today.weekday == cycle_weekday(cycle))
            return midnight;
        // No starting week is stored, so the date is counted back from the coming weekday. On a
        // Wednesday with a Monday cycle the next Monday is 5 days ahead, and 5 - 14 = -9 gives the
        // Monday of the week before.
        return day_after(today, days_to_next_weekday(cycle, today) - 14);
    case CycleFrequency::quarterly:
        if (cycle.anchor_month) {
            Instant latest = 0;
            // The dates come oldest first, so the last one that passes the test is the latest.
            for (Instant date : quarter_dates(cycle, today.year - 1, today.year))
                if (date <= midnight)
                    latest = date; // last year's four dates all lie before today, so one is found
            return latest;
        }
        [[fallthrough]];
    case CycleFrequency::monthly: {
        Instant date = local_midnight(today.year, today.month, effective_day(cycle));
        if (date <= midnight)
            return date;
        // A quarterly cycle gets here only without an anchor month. For day 15 on 10 May it goes
        // back to 15 February, a monthly one to 15 April.
        int back = cycle.frequency == CycleFrequency::quarterly ? 3 : 1;
        // A month of 0 or less rolls back into the previous year.
        return local_midnight(today.year, today.month - back, effective_day(cycle));
    }
    }
    return midnight;
}

Instant next_cycle_date(const InvoiceCycle& cycle, Instant now) {
    Instant midnight = start_of_local_day(now);
    LocalTime today = local_time(midnight);
    switch (cycle.frequency) {
    case CycleFrequency::weekly:
        return day_after(today, days_to_next_weekday(cycle, today));
    case CycleFrequency::fortnightly:
        // Counted from the previous date so that the two are always 14 days apart. On the cycle
        // weekday that is two weeks from today; on other days it is the coming weekday.
        return day_after(local_time(previous_cycle_date(cycle, now)), 14);
    case CycleFrequency::quarterly:
        if (cycle.anchor_month) {
            for (Instant date : quarter_dates(cycle, today.year, today.year + 1))
                if (date > midnight)
                    return date;
        }
        [[fallthrough]];
    case CycleFrequency::monthly: {
        // A quarterly cycle without its quarter pattern steps one month here, as it always has.
        Instant date = local_midnight(today.year, today.month, effective_day(cycle));
        return date > midnight ? date : local_midnight(today.year, today.month + 1, effective_day(cycle));
    }
    }
    return midnight;
}

std::optional<Instant> previous_cycle_date(const Json& client, Instant now) {
    auto cycle = invoice_cycle_of(client);
    if (!cycle)
        return std::nullopt;
    return previous_cycle_date(*cycle, now);
}

std::optional<Instant> next_cycle_date(const Json& client, Instant now) {
    auto cycle = invoice_cycle_of(client);
    if (!cycle)
        return std::nullopt;
    return next_cycle_date(*cycle, now);
}

std::vector<DueForInvoicingItem> due_for_invoicing(const std::vector<Json>& clients,
                                                   const std::vector<Json>& invoices,
                                                   const std::map<std::string, Money>& unbilled_pence,
                                                   Instant now, int window_days) {
    Instant today = start_of_local_day(now);
    // Each client's latest invoice that is not void, by issue date.
    std::map<std::string, Instant> latest_issued;
    for (const Json& invoice : invoices) {
        if (text_member(invoice, "status") == "void")
            continue;
        auto issued = instant_member(invoice, "issuedAt");
        if (!issued)
            continue;
        // emplace keeps an entry that is already there, so the invoices may come in any order and
        // the later date is kept by hand.
        auto [at, added] = latest_issued.emplace(text_member(invoice, "clientId"), *issued);
        if (!added)
            at->second = std::max(at->second, *issued);
    }

    std::vector<DueForInvoicingItem> due;
    for (const Json& client : clients) {
        auto cycle = invoice_cycle_of(client);
        if (!cycle)
            continue;
        std::string id = text_member(client, "id");
        auto unbilled = unbilled_pence.find(id);
        // A client with nothing unbilled is left out, however long ago the last invoice was.
        if (unbilled == unbilled_pence.end() || unbilled->second <= 0)
            continue;
        Instant previous = previous_cycle_date(*cycle, now);
        // Starts out as the overdue case, with the date that has passed; the upcoming case below
        // replaces it.
        DueForInvoicingItem item{id, text_member(client, "name"), 0, previous, unbilled->second};
        auto latest = latest_issued.find(id);
        // The previous date is a midnight, so an invoice issued at any time on that day settles
        // the cycle. On the cycle day itself an uninvoiced client is listed with 0 days overdue.
        if (latest == latest_issued.end() || latest->second < previous) {
            item.days_overdue = whole_days(previous, today);
            due.push_back(std::move(item));
            continue;
        }
        Instant next = next_cycle_date(*cycle, now);
        int ahead = whole_days(today, next);
        // A date exactly window_days ahead is still listed.
        if (ahead > window_days)
            continue;
        // Days still to go are held as a negative number, 3 days ahead as -3, so one sort can
        // order both kinds.
        item.days_overdue = -ahead;
        item.next_due = next;
        due.push_back(std::move(item));
    }
    // The most overdue come first and the furthest ahead last. Clients with equal counts keep the
    // order of `clients`.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.days_overdue > b.days_overdue; });
    return due;
}

std::string cycle_recurrence_rule(const Json& client) {
    auto cycle = invoice_cycle_of(client);
    if (!cycle)
        return {};
    static constexpr const char* weekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    auto weekday = [&] {
        // The anchor counts from Monday as 0, like the table, so it needs no shift to LocalTime's
        // Sunday-based numbering.
        return cycle->anchor_day >= 0 && cycle->anchor_day < 7 ? weekdays[cycle->anchor_day] : "MO";
    };
    switch (cycle->frequency) {
    case CycleFrequency::weekly:
        return std::string("RRULE:FREQ=WEEKLY;BYDAY=") + weekday();
    case CycleFrequency::fortnightly:
        return std::string("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=") + weekday();
    case CycleFrequency::monthly:
        return "RRULE:FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(cycle->anchor_day);
    case CycleFrequency::quarterly: {
        int first = cycle->anchor_month.value_or(1);
        std::string months;
        for (int k = 0; k < 4; ++k) {
            if (k > 0)
                months += ',';
            // Anchor month 11 gives "11,2,5,8". The second modulo keeps the result within 1..12
            // for an anchor below 1 as well.
            months += std::to_string(((first - 1 + 3 * k) % 12 + 12) % 12 + 1);
        }
        return "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTH=" + months +
               ";BYMONTHDAY=" + std::to_string(cycle->anchor_day);
    }
    }
    return {};
}

std::string first_reminder_date(const Json& client, Instant now) {
    auto cycle = invoice_cycle_of(client);
    if (!cycle)
        return {};
    // For a fortnightly client on its cycle weekday this is 7 days ahead, where next_cycle_date
    // gives 14.
    return format_date(first_date_after(*cycle, now), "yyyy-MM-dd");
}

} // namespace brindle
