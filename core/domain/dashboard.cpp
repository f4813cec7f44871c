/*
 * Computes the whole dashboard as one JSON object, inside a single read of the store so that its
 * figures agree with each other. The financial year and its month boundaries come first, since the
 * sorting of invoices into months depends on them. One pass over unbilled entries and one over
 * recent invoices then build the sums by client, month and status, and the cards, pipeline, charts
 * and top clients are made from those sums. The ageing of sent invoices has its own query because
 * it is not limited to the two years. Money is held in pence, and sums stop at the type's limits
 * instead of wrapping.
 */
#include "core/domain/dashboard.h"

#include "core/domain/entry_status.h"
#include "core/domain/invoice_amounts.h"
#include "core/domain/invoice_cycle.h"
#include "core/format/calendar.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numbers>
#include <set>

namespace brindle {

namespace {

constexpr Instant day_ms = 86'400'000;

// The chart palettes: data, drawn as they are in both themes.
constexpr const char* client_palette[] = {"#f59e0b", "#3b82f6", "#10b981", "#8b5cf6",
                                          "#ef4444", "#ec4899", "#06b6d4"};
constexpr const char* previous_year_colour = "#cbd5e1";
constexpr const char* current_year_colour = "#f59e0b";

// The line chart's drawing.
constexpr double chart_width = 320;
constexpr double chart_height = 160;
constexpr double chart_left = 8;
constexpr double chart_span = 304; // from x 8 to x 312
constexpr double chart_base = 138; // the zero line
// y grows downwards, so a value v out of the largest m is drawn at 138 - 130 × v / m: 138 for zero
// and 8 for the largest.
constexpr double chart_rise = 130; // from the zero line to the largest value
constexpr double label_y = 154;

// The donut's drawing.
constexpr double donut_size = 180;
constexpr double donut_radius = 77;
// The stroke is centred on the radius, so the ring reaches 77 + 13 = 90 from the centre, exactly
// half of the 180 size. A wider stroke or radius would be cut off at the edge.
constexpr double donut_stroke = 26;

std::string text_of(std::int64_t number) {
    // The longest 64-bit number takes 20 characters with its sign, so the conversion cannot run
    // out of room. to_chars writes no terminator, hence the string is built from the end pointer.
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(buffer, end);
}

// Adds without wrapping. An overflow needs two operands of the same sign, so the sign of `b` alone
// tells whether to return the largest or the smallest value.
Money saturating_add(Money a, Money b) {
    Money sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<Money>::max() : std::numeric_limits<Money>::min();
    return sum;
}

// ---- Reading the store

struct InvoiceFacts {
    std::string client_id;
    std::string status;
    // Either date may be missing. An invoice without an issue date is left out of the year
    // figures, and one without a due date counts as not yet due.
    std::optional<Instant> issued_at;
    std::optional<Instant> due_at;
    Money total = 0;
};

InvoiceFacts facts_of(const Json& invoice) {
    // Stands in for a missing "lineItems" as a null value. Both arms of the conditional below are
    // const Json lvalues, so the lines are passed on by reference without a copy.
    static const Json no_lines;
    auto lines = invoice.find("lineItems");
    return {text_member(invoice, "clientId"), text_member(invoice, "status"),
            instant_member(invoice, "issuedAt"), instant_member(invoice, "dueAt"),
            invoice_total(lines == invoice.end() ? no_lines : *lines)};
}

// Sums the charges attached to an entry; dashboard_view adds them to time entries only, on top of
// the value of the work.
Money additional_charges(const Json& entry) {
    Money charges = 0;
    for (const Json* charge : objects_in(entry, "expenses"))
        charges = saturating_add(charges, integer_member(*charge, "amountInPence"));
    return charges;
}

// A year's twelve monthly values: the invoices not void issued in the year, by bucket.
using Months = std::array<Money, 12>;

// Gives the month index 0 to 11, or nothing outside the year. A month includes its first instant
// and excludes the next month's, so the last of the 13 bounds already belongs to the following
// year.
std::optional<int> bucket_of(Instant issued, const std::array<Instant, 13>& bounds) {
    if (issued < bounds.front() || issued >= bounds.back())
        return std::nullopt;
    // Finds the first bound later than the instant; the month is the one before it. An invoice
    // issued exactly at bounds[1] gets index 2 here and so bucket 1.
    auto after = std::upper_bound(bounds.begin(), bounds.end(), issued);
    return static_cast<int>(after - bounds.begin()) - 1;
}

// Monthly values 100, 0, 50 become 100, 100, 150. Months still to come hold 0 and repeat the sum
// so far, so the line runs flat to the end of the year.
std::vector<Money> running_sums(const Months& months) {
    std::vector<Money> sums;
    Money sum = 0;
    for (Money value : months)
        sums.push_back(sum = saturating_add(sum, value));
    return sums;
}

Money total_of(const Months& months) {
    Money sum = 0;
    for (Money value : months)
        sum = saturating_add(sum, value);
    return sum;
}

// Decides whether a client's line is drawn at all; zeros and negative values alone do not count.
bool any_above_zero(const std::vector<Money>& values) {
    return std::any_of(values.begin(), values.end(), [](Money value) { return value > 0; });
}

// One client's sums for both years. The braces matter: without them the array elements would start
// with indeterminate values, and the invoice loop adds to them directly.
struct ClientYears {
    std::string id;
    Months current{};
    Months previous{};
};

std::string days_text(int days) {
    return text_of(days) + (days == 1 ? " day" : " days");
}

// The sign of days_overdue chooses the wording: 3 gives "3 days overdue", 0 gives "Due today" and
// -3 gives "Due in 3 days". The money and the date are sent both as data and as display text.
Json due_item_json(const DueForInvoicingItem& item) {
    Json row{{"clientId", item.client_id},           {"clientName", item.client_name},
             {"daysOverdue", item.days_overdue},     {"nextDue", format_date(item.next_due, "yyyy-MM-dd")},
             {"unbilledPence", item.unbilled_pence}, {"unbilled", format_money(item.unbilled_pence)}};
    if (item.days_overdue > 0) {
        row["state"] = days_text(item.days_overdue) + " overdue";
        row["tone"] = "overdue";
    } else if (item.days_overdue == 0) {
        row["state"] = "Due today";
        row["tone"] = "today";
    } else {
        row["state"] = "Due in " + days_text(-item.days_overdue);
        row["tone"] = "coming";
    }
    return row;
}

// Each value's share of the largest as a percentage of a bar's width, 0 when there is nothing.
double share_percent(Money value, Money whole) {
    // 25 of 200 gives 12.5. The test on `whole` also prevents a division by zero.
    return whole > 0 ? static_cast<double>(value) / static_cast<double>(whole) * 100 : 0;
}

} // namespace

// Each share is rounded on its own, so the results need not add up to 100: three equal values give
// 33, 33 and 33. Exact halves go up, so 1 of 8, which is 12.5, becomes 13.
std::vector<int> whole_percentages(const std::vector<Money>& values) {
    // Summed as a double, which large amounts cannot overflow; a sum of 0 gives 0 for each share
    // instead of a division by zero.
    double sum = 0;
    for (Money value : values)
        sum += static_cast<double>(value);
    std::vector<int> shares;
    for (Money value : values)
        shares.push_back(
            sum == 0 ? 0 : static_cast<int>(std::floor(static_cast<double>(value) / sum * 100 + 0.5)));
    return shares;
}

// There is no line when last year's total is zero or negative, since a percentage of it would mean
// nothing. An unchanged total counts as rising and reads "+0%".
std::optional<ChangeLine> change_line(Money current_total, Money previous_total) {
    if (previous_total <= 0)
        return std::nullopt;
    Money difference = current_total - previous_total;
    bool rising = difference >= 0;
    double percent = std::round(static_cast<double>(difference) / static_cast<double>(previous_total) * 100);
    // The arrow carries the direction, so the amount is shown without its sign. The percentage
    // keeps its own minus and needs a plus added: 1500 against 1000 gives "+50%", 750 against 1000
    // gives "-25%".
    std::string text = std::string(rising ? "▲" : "▼") + " " + format_money(std::llabs(difference)) + " (" +
                       (rising ? "+" : "") + text_of(static_cast<std::int64_t>(percent)) + "%) vs last year";
    return ChangeLine{std::move(text), rising};
}

// Counts calendar days, not spans of 24 hours: an invoice due today is not yet due at any hour,
// and one due yesterday is 1 day late from midnight on. Day 30 is still in the first late bucket
// and day 31 in the next.
AgeingBucket ageing_bucket(std::optional<Instant> due_at, Instant now) {
    if (!due_at)
        return AgeingBucket::not_yet_due;
    // Local midnights can lie 23 or 25 hours apart when the clocks change. Rounding turns 23 / 24
    // = 0.958 into 1, where cutting off the fraction would lose a day.
    auto days =
        std::llround(static_cast<double>(start_of_local_day(now) - start_of_local_day(*due_at)) / day_ms);
    if (days <= 0)
        return AgeingBucket::not_yet_due;
    if (days <= 30)
        return AgeingBucket::days_1_to_30;
    if (days <= 60)
        return AgeingBucket::days_31_to_60;
    return AgeingBucket::days_over_60;
}

// Returns the starts of the twelve months and, as the 13th value, the start of the next year,
// which closes the last month. Months follow the year's start day, so for a start on 6 April the
// first runs from 6 April up to 6 May.
std::array<Instant, 13> month_bucket_bounds(const FinancialYear& year, FinancialYearStart start) {
    int start_year = local_time(year.from).year;
    std::array<Instant, 13> bounds{};
    // The month number runs past 12, for example 4 + 9 = 13 for January, and relies on
    // local_midnight carrying it into the next year.
    for (int n = 0; n <= 12; ++n)
        bounds[n] = local_midnight(start_year, start.month + n, start.day);
    return bounds;
}

std::string one_decimal(double value) {
    // A value exactly halfway between two written digits (x.x5 exactly: only .25 and .75 are doubles)
    // rounds up, as the interface's own number formatting does; to_chars would round it to even.
    double quarters = value * 4;
    // Multiplying by 4 turns .25 and .75 into odd whole numbers, and only those are nudged. 0.25
    // becomes the next double above it and prints as "0.3" instead of "0.2"; -0.25 is nudged away
    // from zero as well and prints as "-0.3".
    if (quarters == std::floor(quarters) && std::fmod(std::fabs(quarters), 2) == 1)
        value = std::nextafter(value, value > 0 ? INFINITY : -INFINITY);
    char buffer[48];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    return std::string(buffer, end);
}

// Converts the series to drawing coordinates, all on one shared scale, so a large value in one
// series flattens the others.
Json line_chart(const std::vector<ChartSeries>& series, const std::vector<std::string>& month_labels) {
    // Starting at 1 keeps the scale finite when all values are zero or there is no series; the
    // lines then lie on the zero line. Negative values do not affect the scale and are drawn below
    // that line.
    Money largest = 1;
    for (const auto& one : series)
        for (Money value : one.values)
            largest = std::max(largest, value);
    double max = static_cast<double>(largest);
    // The first series sets the spacing for all of them and for the labels, so the series should
    // have equal lengths.
    std::size_t points = series.empty() ? 12 : series.front().values.size();
    // Twelve points have eleven gaps, so the step is 304 / 11, about 27.64, and the last point
    // lands on x 312. The lower limit of 1 avoids dividing by zero for a single point.
    double step = chart_span / static_cast<double>(std::max<std::size_t>(1, points > 0 ? points - 1 : 0));
    double scale = chart_rise / max;
    auto x_of = [&](std::size_t i) { return chart_left + static_cast<double>(i) * step; };

    Json grid = Json::array();
    // Lines at zero, half and the largest value, at y 138, 73 and 8. Only the zero line is solid.
    for (double value : {0.0, max / 2, max})
        grid.push_back(Json{{"x1", chart_left},
                            {"x2", chart_left + chart_span},
                            {"y", one_decimal(chart_base - value * scale)},
                            {"dashed", value != 0}});

    Json lines = Json::array();
    for (const auto& one : series) {
        std::string text;
        for (std::size_t i = 0; i < one.values.size(); ++i) {
            if (i > 0)
                text += ' ';
            // Points are written as "x,y" pairs with spaces between them, so a year starting with
            // a zero month begins "8.0,138.0 35.6,".
            text += one_decimal(x_of(i)) + "," +
                    one_decimal(chart_base - static_cast<double>(one.values[i]) * scale);
        }
        lines.push_back(Json{{"label", one.label},
                             {"colour", one.colour},
                             {"strokeWidth", one.stroke_width},
                             {"dashed", one.dashed},
                             {"opacity", one.opacity},
                             {"clientId", one.client_id},
                             {"points", text}});
    }

    Json labels = Json::array();
    // Shows every second label and the last one as well: for twelve months the indexes 0, 2, 4, 6,
    // 8, 10 and 11.
    for (std::size_t i = 0; i < month_labels.size(); ++i)
        if (i % 2 == 0 || i + 1 == month_labels.size())
            labels.push_back(Json{{"text", month_labels[i]}, {"x", one_decimal(x_of(i))}, {"y", label_y}});

    return Json{{"width", chart_width},
                {"height", chart_height},
                {"grid", std::move(grid)},
                {"series", std::move(lines)},
                {"labels", std::move(labels)}};
}

// Describes the ring as arcs of one circle, each a dash of its slice's length. The rotation of -90
// degrees moves the start from the right-hand side to the top.
Json donut_chart(const std::vector<DonutSlice>& slices, const std::string& centre_label,
                 const std::string& centre_value) {
    const double circumference = 2 * std::numbers::pi * donut_radius;
    double total = 0;
    for (const auto& slice : slices)
        total += static_cast<double>(slice.value);
    Json segments = Json::array();
    // With nothing to share out, the segments stay empty and only the centre texts remain, which
    // also avoids dividing by zero.
    if (total > 0) {
        double before = 0;
        for (const auto& slice : slices) {
            // A slice without a positive value gets no arc and takes up no length, but it stays in
            // the legend that dashboard_view builds.
            if (slice.value <= 0)
                continue;
            // The circumference is about 483.8, so a slice holding 1 of 4 gets a length of about
            // 120.95 and a gap of 362.85. Dash and gap together make one full turn, so the dash
            // appears once.
            double length = static_cast<double>(slice.value) / total * circumference;
            segments.push_back(Json{{"key", slice.key},
                                    {"colour", slice.colour},
                                    {"length", length},
                                    {"gap", circumference - length},
                                    {"offset", -before}});
            // The next arc starts where this one ends. The offset is negative because that shifts
            // a dash forward along the path.
            before += length;
        }
    }
    return Json{{"size", donut_size},
                {"centre", donut_size / 2},
                {"radius", donut_radius},
                {"strokeWidth", donut_stroke},
                {"circumference", circumference},
                {"rotation", -90},
                {"segments", std::move(segments)},
                {"centreLabel", centre_label},
                {"centreValue", centre_value}};
}

Json dashboard_view(Store& store, Instant now, const DashboardOptions& options) {
    return store.read(
        {"companyProfile", "settings", "clients", "invoices", "timeEntries", "mileageEntries"},
        [&](Transaction& transaction) {
            // Read inside the transaction, so both years and their bounds rest on the same setting
            // as the rest of the data.
            FinancialYearStart start = financial_year_start(transaction);
            FinancialYear current = financial_year_of(now, start);
            FinancialYear previous = previous_financial_year(current, start);
            auto current_bounds = month_bucket_bounds(current, start);
            auto previous_bounds = month_bucket_bounds(previous, start);
            SettingsView settings = settings_view(transaction.get("settings", 1));

            std::vector<Json> clients = transaction.all("clients");
            // Holds pointers into `clients`, so that vector must not grow, shrink or be reassigned
            // while the map is in use.
            std::map<std::string, const Json*> client_by_id;
            for (const Json& client : clients)
                client_by_id.emplace(text_member(client, "id"), &client);
            // Sums may belong to a client id that has no record; they still count and are shown
            // under "Unknown".
            auto client_name = [&](const std::string& id) {
                auto found = client_by_id.find(id);
                return found == client_by_id.end() ? std::string("Unknown")
                                                   : text_member(*found->second, "name");
            };

            // Unbilled work of any date, through the index of entries without an invoice.
            std::map<std::string, Money> unbilled_by_client;
            Money unbilled = 0;
            Query without_invoice;
            without_invoice.where = {Condition::absent("invoiceId")};
            for (WorkKind kind : {WorkKind::time, WorkKind::mileage}) {
                for (const Json& entry : transaction.select(table_of(kind), without_invoice)) {
                    std::string client_id = text_member(entry, "clientId");
                    auto found = client_by_id.find(client_id);
                    // Stays empty when the client is not found; the entry is still valued and
                    // added to the totals.
                    std::optional<Json> client;
                    if (found != client_by_id.end())
                        client = *found->second;
                    Money value = work_item_value(kind, entry, client, settings.mileage_rate_in_pence);
                    if (kind == WorkKind::time)
                        value = saturating_add(value, additional_charges(entry));
                    unbilled = saturating_add(unbilled, value);
                    // The first entry of a client creates its sum at 0. These sums go to
                    // due_for_invoicing further down.
                    Money& sum = unbilled_by_client[client_id];
                    sum = saturating_add(sum, value);
                }
            }

            // The invoices of the two years (and any issued later), in key order. Every previous
            // cycle date lies within the last few months, so these serve due-for-invoicing too.
            Query since_previous;
            since_previous.where = {Condition::at_least("issuedAt", instant_value(previous.from))};
            std::vector<Json> recent = transaction.select("invoices", since_previous);

            // Status sums for the current year only, unlike the unbilled sum above, which covers
            // any date.
            Money raised = 0, sent = 0, paid = 0;
            std::vector<ClientYears> by_client;
            std::map<std::string, std::size_t> client_index;
            Months current_months{}, previous_months{};
            std::vector<std::string> top_order;
            std::map<std::string, Money> top_sums;
            for (const Json& invoice : recent) {
                // Void invoices and those without an issue date are passed over here, but `recent`
                // itself stays unfiltered for due_for_invoicing.
                InvoiceFacts facts = facts_of(invoice);
                if (facts.status == "void" || !facts.issued_at)
                    continue;
                auto current_bucket = bucket_of(*facts.issued_at, current_bounds);
                auto previous_bucket = bucket_of(*facts.issued_at, previous_bounds);
                // In neither year, for example an invoice dated after the current year ends. The
                // query sets only a lower limit, so such invoices do arrive here.
                if (!current_bucket && !previous_bucket)
                    continue;
                // The size is taken before the new element is added, so it is exactly that
                // element's index. Clients are thus numbered by first appearance in either year,
                // which later fixes their chart colours.
                auto [at, added] = client_index.emplace(facts.client_id, by_client.size());
                if (added) {
                    by_client.emplace_back();
                    by_client.back().id = facts.client_id;
                }
                ClientYears& years = by_client[at->second];
                // Last year's invoices feed the comparison only. Leaving here keeps them out of
                // the status sums and the top clients.
                if (previous_bucket) {
                    previous_months[*previous_bucket] =
                        saturating_add(previous_months[*previous_bucket], facts.total);
                    years.previous[*previous_bucket] =
                        saturating_add(years.previous[*previous_bucket], facts.total);
                    continue;
                }
                current_months[*current_bucket] =
                    saturating_add(current_months[*current_bucket], facts.total);
                years.current[*current_bucket] = saturating_add(years.current[*current_bucket], facts.total);
                // A status that is neither "paid" nor "sent" counts as raised, so no invoice of
                // the year drops out of the three sums.
                Money& status_sum = facts.status == "paid" ? paid : facts.status == "sent" ? sent : raised;
                status_sum = saturating_add(status_sum, facts.total);
                // The insertion succeeds only the first time a client is seen, so the list holds
                // each id once, in order of appearance.
                if (top_sums.emplace(facts.client_id, 0).second)
                    top_order.push_back(facts.client_id);
                top_sums[facts.client_id] = saturating_add(top_sums[facts.client_id], facts.total);
            }

            Json view = Json::object();
            view["heading"] = financial_year_heading(current);
            view["yearLabel"] = current.label;
            // Outstanding is raised plus sent: invoices of this year that exist but are not paid.
            view["cards"] = Json{
                {"paid", Json{{"pence", paid}, {"amount", format_money(paid)}}},
                {"outstanding", Json{{"pence", saturating_add(raised, sent)},
                                     {"amount", format_money(saturating_add(raised, sent))}}},
                {"unbilled", Json{{"pence", unbilled}, {"amount", format_money(unbilled)}}},
            };

            Json due = Json::array();
            for (const auto& item : due_for_invoicing(clients, recent, unbilled_by_client, now))
                due.push_back(due_item_json(item));
            view["dueForInvoicing"] = std::move(due);

            // The pipeline.
            std::vector<DonutSlice> slices = {{"unbilled", "Unbilled", unbilled, "#f59e0b"},
                                              {"raised", "Raised", raised, "#cbd5e1"},
                                              {"sent", "Sent", sent, "#60a5fa"},
                                              {"paid", "Paid", paid, "#4ade80"}};
            std::vector<Money> values;
            Money pipeline_total = 0;
            for (const auto& slice : slices) {
                values.push_back(slice.value);
                pipeline_total = saturating_add(pipeline_total, slice.value);
            }
            // The results keep the order of `slices`, so the loop below can use one index for
            // both.
            std::vector<int> percentages = whole_percentages(values);
            Json legend = Json::array();
            for (std::size_t i = 0; i < slices.size(); ++i)
                legend.push_back(Json{{"key", slices[i].key},
                                      {"label", slices[i].label},
                                      {"colour", slices[i].colour},
                                      {"pence", slices[i].value},
                                      {"amount", format_money(slices[i].value)},
                                      {"percent", text_of(percentages[i]) + "%"}});
            view["pipeline"] = Json{{"slices", std::move(legend)},
                                    {"total", format_money(pipeline_total)},
                                    {"donut", donut_chart(slices, "Total", format_money(pipeline_total))}};

            // The comparison with last year.
            std::vector<std::string> month_labels;
            // A label names the month in which its bucket starts: for a year starting on 6 April,
            // "Apr" covers the days up to 5 May.
            for (int n = 0; n < 12; ++n)
                month_labels.push_back(format_date(current_bounds[n], "MMM"));
            // The only place where the cumulative option changes values; both years and the single
            // clients go through it, so the lines stay comparable.
            auto data_of = [&](const Months& months) {
                return options.cumulative ? running_sums(months)
                                          : std::vector<Money>(months.begin(), months.end());
            };
            std::set<std::string> selected(options.selected.begin(), options.selected.end());
            // An empty selection means that all clients are shown at full strength. Clients not
            // selected are faded and not removed, so the scale and the colours do not jump when
            // the selection changes.
            auto shown = [&](const std::string& id) { return selected.empty() || selected.count(id) > 0; };
            std::vector<ChartSeries> series;
            // Only one of the two legends is filled, depending on the mode; the other stays null
            // in the result.
            Json client_legend = nullptr;
            Json series_legend = nullptr;
            if (options.per_client) {
                client_legend = Json::array();
                for (std::size_t i = 0; i < by_client.size(); ++i) {
                    const ClientYears& years = by_client[i];
                    // The palette has seven colours, so the eighth client, index 7, gets the first
                    // colour again.
                    std::string colour = client_palette[i % 7];
                    std::string name = client_name(years.id);
                    double opacity = shown(years.id) ? 1 : 0.1;
                    std::vector<Money> before = data_of(years.previous);
                    std::vector<Money> now_values = data_of(years.current);
                    // A year without a positive value adds no line, but the client keeps its
                    // legend entry, where the two flags tell which lines exist.
                    bool has_previous = any_above_zero(before);
                    bool has_current = any_above_zero(now_values);
                    if (has_previous)
                        series.push_back({name + " (prev)", before, colour, 1.5, true, opacity, years.id});
                    if (has_current)
                        series.push_back({name, now_values, colour, 2, false, opacity, years.id});
                    // With no selection "selected" is false for each client although the opacity
                    // is 1, so the two members must be read separately.
                    client_legend.push_back(Json{{"clientId", years.id},
                                                 {"name", name},
                                                 {"colour", colour},
                                                 {"hasCurrent", has_current},
                                                 {"hasPrevious", has_previous},
                                                 {"selected", selected.count(years.id) > 0},
                                                 {"opacity", shown(years.id) ? 1 : 0.3}});
                }
            } else {
                // Both years are drawn in this mode even when they hold only zeros, so the legend
                // has two entries.
                series.push_back({financial_year_short_caption(previous), data_of(previous_months),
                                  previous_year_colour, 2, true, 1, ""});
                series.push_back({financial_year_short_caption(current), data_of(current_months),
                                  current_year_colour, 2.5, false, 1, ""});
                series_legend = Json::array();
                for (const auto& one : series)
                    series_legend.push_back(
                        Json{{"label", one.label}, {"colour", one.colour}, {"dashed", one.dashed}});
            }
            Json chart = line_chart(series, month_labels);
            chart["legend"] = std::move(series_legend);
            chart["clientLegend"] = std::move(client_legend);

            // Taken from the monthly sums and not from the chart's values, so the totals are the
            // same in cumulative and monthly mode.
            Money current_total = total_of(current_months);
            Money previous_total = total_of(previous_months);
            // Stays null when change_line returns nothing, that is when last year's total is not
            // above zero.
            Json change = nullptr;
            if (auto line = change_line(current_total, previous_total))
                change = Json{{"text", line->text}, {"rising", line->rising}};
            view["comparison"] = Json{
                {"cumulative", options.cumulative},
                {"perClient", options.per_client},
                {"subtitle", std::string(options.cumulative ? "Cumulative" : "Monthly") + " invoice value" +
                                 (options.per_client ? " by client" : "") + ", month by month"},
                {"chart", std::move(chart)},
                {"current", Json{{"caption", financial_year_short_caption(current)},
                                 {"pence", current_total},
                                 {"amount", format_money(current_total)}}},
                {"previous", Json{{"caption", financial_year_short_caption(previous)},
                                  {"pence", previous_total},
                                  {"amount", format_money(previous_total)}}},
                {"change", std::move(change)},
            };

            // The ageing of sent invoices of any year.
            Query sent_query;
            // Needs its own query: an unpaid invoice may have been issued before the previous year
            // began and would be missing from `recent`.
            sent_query.where = {Condition::equals("status", "sent")};
            std::array<Money, 4> ageing{};
            bool any_sent = false;
            for (const Json& invoice : transaction.select("invoices", sent_query)) {
                InvoiceFacts facts = facts_of(invoice);
                // The bucket's numeric value is an index into `ageing`, `keys` and `labels`, so
                // the enumerators and the three lists must keep the same order, from not yet due
                // to over 60 days.
                auto bucket = static_cast<std::size_t>(ageing_bucket(facts.due_at, now));
                ageing[bucket] = saturating_add(ageing[bucket], facts.total);
                any_sent = true;
            }
            // Tests whether there are sent invoices and not whether their sum is above zero, so
            // sent invoices that total 0 still give buckets, while none at all gives null.
            if (any_sent) {
                static constexpr const char* keys[] = {"notYetDue", "days1to30", "days31to60", "days60plus"};
                static constexpr const char* labels[] = {"Not yet due", "1–30 days", "31–60 days",
                                                         "60+ days"};
                Money whole = 0;
                for (Money value : ageing)
                    whole = saturating_add(whole, value);
                Json buckets = Json::array();
                for (std::size_t i = 0; i < 4; ++i)
                    buckets.push_back(Json{{"key", keys[i]},
                                           {"label", labels[i]},
                                           {"pence", ageing[i]},
                                           {"amount", format_money(ageing[i])},
                                           {"share", ageing[i] > 0 ? share_percent(ageing[i], whole) : 0.0}});
                view["ageing"] = Json{{"buckets", std::move(buckets)}, {"total", format_money(whole)}};
            } else {
                view["ageing"] = nullptr;
            }

            // The top five clients of the current year.
            std::stable_sort(top_order.begin(), top_order.end(),
                             [&](const auto& a, const auto& b) { return top_sums[a] > top_sums[b]; });
            // Cut only after the sort, or large clients that appeared late would be lost. The sort
            // is stable, so clients with equal sums stay in order of first appearance.
            if (top_order.size() > 5)
                top_order.resize(5);
            Json top = Json::array();
            // Shares are relative to the first and largest client, not to the total: sums of 200
            // and 50 give 100 and 25. The first element is read only inside the loop, so an empty
            // list causes no access.
            for (const auto& id : top_order)
                top.push_back(Json{{"clientId", id},
                                   {"name", client_name(id)},
                                   {"pence", top_sums[id]},
                                   {"amount", format_money(top_sums[id])},
                                   {"share", share_percent(top_sums[id], top_sums[top_order.front()])}});
            view["topClients"] = std::move(top);

            // Counts whole tables, whatever the year or status, so one old or void invoice is
            // enough to make this false. Mileage entries and clients play no part in it.
            view["empty"] = transaction.count("invoices") == 0 && transaction.count("timeEntries") == 0;
            return view;
        });
}

} // namespace brindle
