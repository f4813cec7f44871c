/*
 * Works out the cumulative figures of UK quarterly tax updates, shows them on a screen and exports
 * them as CSV or JSON. `read_quarters` is the common start: it resolves the tax year, reads the
 * period setting and computes figures for the quarters that have started, and the view, the export
 * and the "seen" action work from its result. Figures of ended quarters are also kept in the
 * device's preferences. The view compares later figures with the kept ones and reports the
 * differences until the quarter is exported or marked as seen.
 */
#include "core/domain/quarterly_updates.h"

#include "core/base/failure.h"
#include "core/domain/expense_categories.h"
#include "core/domain/report_csv.h"
#include "core/domain/report_figures.h"
#include "core/format/calendar.h"
#include "core/format/money.h"
#include "core/store/preferences.h"
#include "core/store/record_members.h"
#include "core/store/seeding.h"
#include "core/store/store.h"

#include <charconv>

namespace brindle {

namespace {

// The member of settings record 1 that holds "standard" or "calendar".
constexpr std::string_view settings_member = "quarterlyPeriods";
// The preferences entry that holds the kept figures as JSON text. Under another key, quarters
// already shown would count as never shown.
constexpr std::string_view shown_key = "brindle.quarterly.shown";

struct Day {
    int month;
    int day;
    int year_offset; // 0 in the calendar year the tax year starts, 1 in the next
};
struct Quarter {
    Day from;
    Day to;
};

// Both ends are inclusive days. With start year 2026 the third row gives 6 October 2026 to 5
// January 2027, its `year_offset` of 1 moving the end into the next calendar year.
constexpr std::array<Quarter, 4> standard_quarters = {{
    {{4, 6, 0}, {7, 5, 0}},
    {{7, 6, 0}, {10, 5, 0}},
    {{10, 6, 0}, {1, 5, 1}},
    {{1, 6, 1}, {4, 5, 1}},
}};
constexpr std::array<Quarter, 4> calendar_quarters = {{
    {{4, 1, 0}, {6, 30, 0}},
    {{7, 1, 0}, {9, 30, 0}},
    {{10, 1, 0}, {12, 31, 0}},
    {{1, 1, 1}, {3, 31, 1}},
}};
// Matched to the quarters by position and shared by both kinds of period: for 2026 they are 7
// August and 7 November 2026, then 7 February and 7 May 2027.
constexpr std::array<Day, 4> deadlines = {{{8, 7, 0}, {11, 7, 0}, {2, 7, 1}, {5, 7, 1}}};

Instant day_of(int start_year, Day day) {
    return local_midnight(start_year + day.year_offset, day.month, day.day);
}

// "6 Apr – 5 Jul 2026", or with both years when the span crosses one: "6 Oct 2026 – 5 Jan 2027".
std::string span_text(Instant from, Instant to) {
    bool one_year = local_time(from).year == local_time(to).year;
    return format_date(from, one_year ? "d MMM" : "d MMM yyyy") + " – " + format_date(to, "d MMM yyyy");
}

// The tax year a label names, from 2026/27 on; the one holding `now` for no label.
FinancialYear tax_year_named(std::string_view label, Instant now) {
    // This returns before the 2026/27 check below, which therefore applies to named years only.
    if (label.empty())
        return financial_year_of(now);
    // The second argument keeps its default value. The start of the user's own financial year is
    // read later, in `read_quarters`, and serves just for a note.
    auto year = financial_year_labelled(label, {});
    if (!year)
        throw Failure("There is no tax year " + std::string(label) + ".", FailureKind::invalid);
    if (!has_quarterly_updates(*year))
        throw Failure("Quarterly updates begin with the tax year 2026/27.", FailureKind::invalid);
    return *year;
}

// The calendar year of the first day, so 2026 for 2026/27. This is the number `quarter_periods`
// builds its dates from.
int start_year_of(const FinancialYear& year) {
    return local_time(year.from).year;
}

// Numbers count from 1. Callers index `figures` with `number - 1` straight after this call and
// rely on it having thrown for anything outside 1 to 4. The result refers into the array passed
// in, so that array must outlive it.
const QuarterPeriod& quarter_numbered(const std::array<QuarterPeriod, 4>& quarters, int number) {
    if (number < 1 || number > 4)
        throw Failure("A tax year has quarters 1 to 4.", FailureKind::invalid);
    return quarters[static_cast<std::size_t>(number - 1)];
}

// One figure of an update: its member in the API's request and the line the screen shows for it.
struct UpdateLine {
    std::string path; // "periodIncome.turnover", "periodExpenses.costOfGoods"
    std::string field;
    std::string label;
    int box; // 9 for turnover
};

// Turnover comes first, then the expenses in the order of `api_expense_fields`. The view's labels
// and amounts are paired by position, so both must be built from this one list. It is made once,
// on first use.
const std::vector<UpdateLine>& update_lines() {
    static const std::vector<UpdateLine> lines = [] {
        std::vector<UpdateLine> all = {{"periodIncome.turnover", "turnover", "Turnover", 9}};
        for (const auto& field : api_expense_fields)
            all.push_back({"periodExpenses." + std::string(field.name), std::string(field.name),
                           std::string(expense_category_label(field.box)), field.box});
        return all;
    }();
    return lines;
}

Money amount_of(const YearSnapshot& figures, int box) {
    if (box == 9)
        return figures.turnover;
    // A box without expenses may be absent from the map and counts as 0, so each line has an
    // amount.
    auto found = figures.expenses.find(box);
    return found == figures.expenses.end() ? 0 : found->second;
}

// The figures as they are kept once shown: pence by the API's field names.
Json kept_figures(const YearSnapshot& figures) {
    // Zero amounts are kept too. £237.65 is stored as the integer 23765, so a later comparison is
    // exact.
    Json kept = Json::object();
    for (const auto& line : update_lines())
        kept[line.field] = amount_of(figures, line.box);
    return kept;
}

// "2026-04-06/2026-07-05": the days an update covers, which tell standard and calendar quarters apart.
std::string shown_key_of(const QuarterPeriod& period) {
    // The quarters of one year share `year_from`; the last day is what tells them apart.
    return format_date(period.year_from, "yyyy-MM-dd") + "/" + format_date(period.to, "yyyy-MM-dd");
}

// The name carries the days covered, not the quarter's own span: the second standard quarter of
// 2026/27 gives "quarterly-update-2026-04-06-to-2026-10-05.csv".
std::string file_name(const QuarterPeriod& period, std::string_view extension) {
    return "quarterly-update-" + format_date(period.year_from, "yyyy-MM-dd") + "-to-" +
           format_date(period.to, "yyyy-MM-dd") + "." + std::string(extension);
}

// What this device has shown of each ended quarter, read and written whole.
class ShownQuarters {
  public:
    explicit ShownQuarters(Preferences& preferences) : m_preferences(preferences) {
        if (auto text = preferences.get(std::string(shown_key))) {
            // The last argument turns parse exceptions off, so damaged text gives a value that is
            // not an object. It is then ignored, and the quarters count as not shown yet.
            Json read = Json::parse(*text, nullptr, false);
            if (read.is_object())
                m_shown = std::move(read);
        }
    }

    // The pointer leads into `m_shown`, so use it before the next `keep`. An entry that is not an
    // object counts as not shown.
    const Json* find(const QuarterPeriod& period) const {
        auto found = m_shown.find(shown_key_of(period));
        return found != m_shown.end() && found->is_object() ? &*found : nullptr;
    }

    // Replaces whatever was kept for the same days. The change stays in memory until `save` is
    // called.
    void keep(const QuarterPeriod& period, const YearSnapshot& figures, Instant now) {
        m_shown[shown_key_of(period)] = Json{{"shownAt", now}, {"figures", kept_figures(figures)}};
        m_changed = true;
    }

    // Writes only after a `keep`, so opening the screen again with nothing new leaves the
    // preferences alone. The whole object is written, which carries along the entries of other
    // years read by the constructor.
    void save() {
        if (m_changed)
            m_preferences.set(std::string(shown_key), m_shown.dump());
        m_changed = false;
    }

  private:
    Preferences& m_preferences;
    Json m_shown = Json::object();
    bool m_changed = false;
};

// What changed since the quarter was last shown, or null when nothing did.
Json changes_since(const Json& shown, const YearSnapshot& figures) {
    // `was` is a reference to one of two objects, so the empty one needs a lifetime beyond the
    // expression that chooses it.
    static const Json nothing = Json::object();
    auto kept_figures = shown.find("figures");
    const Json& was = kept_figures != shown.end() && kept_figures->is_object() ? *kept_figures : nothing;
    Json lines = Json::array();
    for (const auto& line : update_lines()) {
        Money now = amount_of(figures, line.box);
        auto kept = was.find(line.field);
        // A missing or non-integer amount counts as 0. With 50000 kept and 65000 now, the line
        // reads "Turnover: £500.00 → £650.00"; a field that was not kept shows as a change from
        // zero once it has an amount.
        Money before = kept != was.end() && kept->is_number_integer() ? kept->get<Money>() : 0;
        if (before != now)
            lines.push_back(line.label + ": " + format_money(before) + " → " + format_money(now));
    }
    if (lines.empty())
        return nullptr;
    auto at = shown.find("shownAt");
    Instant shown_at = at != shown.end() && at->is_number_integer() ? at->get<Instant>() : 0;
    return Json{{"text", "Changed since shown on " + format_date(shown_at, "d MMM yyyy")},
                {"lines", std::move(lines)},
                {"seenLabel", "Mark as seen"}};
}

// `end()` is the midnight after the last day, so a quarter to 5 July is still running throughout 5
// July and has ended from the first moment of 6 July.
bool has_ended(const QuarterPeriod& period, Instant now) {
    return now >= period.end();
}

// `quarters` and `figures` share their positions: index 0 is quarter 1 in both.
struct QuarterlyRead {
    FinancialYear tax_year;
    QuarterPeriods periods;
    FinancialYearStart start;
    std::array<QuarterPeriod, 4> quarters;
    std::array<std::optional<YearSnapshot>, 4> figures; // for the quarters that have started
};

QuarterlyRead read_quarters(Store& store, Instant now, std::string_view label) {
    FinancialYear tax_year = tax_year_named(label, now);
    // The settings and the figures are read in one transaction, so the periods and the amounts
    // belong to the same state of the store. The label is resolved before it, so a bad one fails
    // without a read.
    return store.read(report_tables, [&](Transaction& transaction) {
        QuarterlyRead read{
            tax_year, quarter_periods_setting(transaction), financial_year_start(transaction), {}, {}};
        read.quarters = quarter_periods(start_year_of(tax_year), read.periods);
        // On 10 August 2026, with standard periods, the first two quarters get figures and the
        // last two stay empty. An empty optional is how the rest of the code recognises a quarter
        // that has not started.
        for (std::size_t i = 0; i < read.quarters.size(); ++i)
            if (now >= read.quarters[i].from)
                read.figures[i] = quarter_figures(transaction, read.quarters[i]);
        return read;
    });
}

std::vector<std::string> notes_for(const QuarterlyRead& read) {
    std::vector<std::string> notes;
    const QuarterPeriod& first = read.quarters.front();
    LocalTime year_from = local_time(first.year_from);
    // Calendar periods with a financial year from 6 April bring both notes, and standard periods
    // with that start bring none. The year 2000 below just carries the day and month into
    // `format_date`, which prints no year here.
    if (year_from.month != read.start.month || year_from.day != read.start.day)
        notes.push_back("These periods count from " + format_date(first.year_from, "d MMMM") +
                        ", not from the start of your financial year (" +
                        format_date(local_midnight(2000, read.start.month, read.start.day), "d MMMM") +
                        "), so the fourth update will not equal the SA103 figures of your financial year.");
    if (read.periods == QuarterPeriods::calendar)
        notes.push_back("Calendar periods count from 1 April. In the first tax year you report under Making "
                        "Tax Digital, HMRC starts the updates on 6 April instead: check the first update's "
                        "start date in your MTD software.");
    return notes;
}

// Pounds with two decimals as a JSON number, written as text so it reads exactly as the pence were.
std::string json_amount(Money pence) {
    return pounds_text(pence);
}

// The text is put together by hand so that amounts keep two decimals: 14650 pence is written as
// 146.50, where a floating-point JSON number would come out as 146.5. Nothing is escaped, which
// holds as long as the inserted values are dates, field names and numbers.
std::string update_json_text(const QuarterPeriod& period, const YearSnapshot& figures) {
    std::string text = "{\n  \"periodDates\": {\n    \"periodStartDate\": \"" +
                       format_date(period.year_from, "yyyy-MM-dd") + "\",\n    \"periodEndDate\": \"" +
                       format_date(period.to, "yyyy-MM-dd") + "\"\n  },\n  \"periodIncome\": {\n" +
                       "    \"turnover\": " + json_amount(figures.turnover) +
                       ",\n    \"other\": " + json_amount(0) + "\n  },\n  \"periodExpenses\": {\n";
    // The comma depends on the position, because JSON allows none after the last member.
    for (std::size_t i = 0; i < api_expense_fields.size(); ++i) {
        const auto& field = api_expense_fields[i];
        text += "    \"" + std::string(field.name) + "\": " + json_amount(amount_of(figures, field.box)) +
                (i + 1 < api_expense_fields.size() ? ",\n" : "\n");
    }
    text += "  }\n}\n";
    return text;
}

CsvRows update_csv_rows(const QuarterPeriod& period, const YearSnapshot& figures) {
    CsvRows rows = {
        {"Field", "Description", "Value"},
        {"periodDates.periodStartDate", "First day the update covers",
         format_date(period.year_from, "yyyy-MM-dd")},
        {"periodDates.periodEndDate", "Last day the update covers", format_date(period.to, "yyyy-MM-dd")}};
    for (const auto& line : update_lines()) {
        rows.push_back({line.path, line.label + " (box " + std::to_string(line.box) + ")",
                        pounds_text(amount_of(figures, line.box))});
        // Other income has no line in `update_lines`, so its zero row is added right after
        // turnover, in the same place as in the JSON file.
        if (line.box == 9)
            rows.push_back({"periodIncome.other", "Other business income", pounds_text(0)});
    }
    return rows;
}

} // namespace

bool has_quarterly_updates(const FinancialYear& year) {
    return start_year_of(year) >= first_quarterly_update_year;
}

// The reverse of `quarter_periods_named`. These words are stored in the settings, so a renamed one
// would make saved choices read back as standard.
std::string_view quarter_periods_name(QuarterPeriods periods) {
    return periods == QuarterPeriods::calendar ? "calendar" : "standard";
}

std::optional<QuarterPeriods> quarter_periods_named(std::string_view name) {
    if (name == "standard")
        return QuarterPeriods::standard;
    if (name == "calendar")
        return QuarterPeriods::calendar;
    return std::nullopt;
}

// Falls back to standard periods when there is no settings record and when the stored text is
// neither of the known names.
QuarterPeriods quarter_periods_setting(Transaction& transaction) {
    auto settings = transaction.get("settings", 1);
    if (!settings)
        return QuarterPeriods::standard;
    return quarter_periods_named(text_member(*settings, std::string(settings_member)))
        .value_or(QuarterPeriods::standard);
}

// For callers without a transaction; `read_quarters` uses the other overload inside its own.
QuarterPeriods quarter_periods_setting(Store& store) {
    return store.read({"settings"},
                      [](Transaction& transaction) { return quarter_periods_setting(transaction); });
}

// Dates and figures are computed at each read, so a new choice applies to each tax year at once.
// Figures kept for the other kind of period have different keys: they raise no change notes now
// and are found again if the user switches back.
void save_quarter_periods(Store& store, QuarterPeriods periods) {
    ensure_settings(store);
    store.update("settings", 1,
                 Json{{std::string(settings_member), std::string(quarter_periods_name(periods))}});
}

Json quarter_periods_settings_json(QuarterPeriods chosen) {
    Json options = Json::array();
    for (QuarterPeriods periods : {QuarterPeriods::standard, QuarterPeriods::calendar}) {
        std::string spans;
        // The texts show no year, and the days are the same each year, so one year can stand for
        // them all: "6 Apr – 5 Jul, 6 Jul – 5 Oct" and so on.
        for (const QuarterPeriod& quarter : quarter_periods(first_quarterly_update_year, periods))
            spans += (spans.empty() ? "" : ", ") + format_date(quarter.from, "d MMM") + " – " +
                     format_date(quarter.to, "d MMM");
        options.push_back(Json{{"value", quarter_periods_name(periods)},
                               {"label", periods == QuarterPeriods::calendar ? "Calendar" : "Standard"},
                               {"periods", spans}});
    }
    return Json{{"value", quarter_periods_name(chosen)},
                {"options", std::move(options)},
                {"note", "The quarters of Making Tax Digital updates, from the tax year 2026/27. Calendar "
                         "periods suit accounts kept to 31 March; choose the same in your MTD software "
                         "before the year's first update. Updates are due by 7 August, 7 November, "
                         "7 February and 7 May either way."}};
}

Instant QuarterPeriod::end() const {
    LocalTime last = local_time(to);
    // Relies on `local_midnight` carrying an extra day into the next month: 31 December becomes
    // day 32, that is 1 January. Adding 24 hours instead would miss midnight when the clocks
    // change on the last day.
    return local_midnight(last.year, last.month, last.day + 1);
}

std::array<QuarterPeriod, 4> quarter_periods(int start_year, QuarterPeriods periods) {
    const auto& quarters = periods == QuarterPeriods::calendar ? calendar_quarters : standard_quarters;
    std::array<QuarterPeriod, 4> result;
    for (std::size_t i = 0; i < quarters.size(); ++i) {
        QuarterPeriod& period = result[i];
        period.number = static_cast<int>(i) + 1;
        period.from = day_of(start_year, quarters[i].from);
        period.to = day_of(start_year, quarters[i].to);
        // Each quarter gets the first day of the whole year, which is what makes the figures
        // cumulative. For 2026 the third standard quarter runs from 6 October but covers
        // everything since 6 April.
        period.year_from = day_of(start_year, quarters[0].from);
        period.deadline = day_of(start_year, deadlines[i]);
    }
    return result;
}

YearSnapshot quarter_figures(Transaction& transaction, const QuarterPeriod& period) {
    // `to` is the midnight that begins the last day, so `end()` is passed as the upper bound; with
    // `to` the last day's records would be cut off.
    return sa103_figures_between(transaction, period.year_from, period.end());
}

Json quarterly_view(Store& store, Preferences& preferences, Instant now, std::string_view label) {
    QuarterlyRead read = read_quarters(store, now, label);
    ShownQuarters shown(preferences);

    Json lines = Json::array();
    for (const auto& line : update_lines())
        lines.push_back(
            Json{{"label", line.label}, {"field", line.field}, {"box", std::to_string(line.box)}});
    // The total is not part of `update_lines`, so it is added by hand here and again to the
    // amounts below. Both must come last, or the amounts stand beside the wrong labels.
    lines.push_back(Json{{"label", "Total expenses"}, {"field", ""}, {"box", "20"}});

    Json quarters = Json::array();
    for (std::size_t i = 0; i < read.quarters.size(); ++i) {
        const QuarterPeriod& period = read.quarters[i];
        const auto& figures = read.figures[i];
        // Figures without an end mean the quarter is running; no figures mean it has yet to start.
        // `ended` is tested first because an ended quarter has figures as well.
        bool ended = has_ended(period, now);
        Json quarter = Json{{"number", period.number},
                            {"title", "Q" + std::to_string(period.number)},
                            {"dates", span_text(period.from, period.to)},
                            {"covers", "Covers " + span_text(period.year_from, period.to)},
                            {"deadline", "Due " + format_date(period.deadline, "d MMM yyyy")},
                            {"state", ended     ? "ended"
                                      : figures ? "current"
                                                : "upcoming"},
                            {"stateText", ended     ? "Ended"
                                          : figures ? "In progress: figures so far"
                                                    : "Starts " + format_date(period.from, "d MMM yyyy")},
                            {"amounts", nullptr},
                            {"changed", nullptr},
                            {"files", nullptr}};
        if (figures) {
            Json amounts = Json::array();
            for (const auto& line : update_lines())
                amounts.push_back(format_money(amount_of(*figures, line.box)));
            amounts.push_back(format_money(figures->total_expenses));
            quarter["amounts"] = std::move(amounts);
            quarter["files"] = Json{{"csv", file_name(period, "csv")}, {"json", file_name(period, "json")}};
        }
        // The first view of an ended quarter keeps its figures and reports no change. Later views
        // only compare: if turnover goes from 50000 to 65000 pence, the note returns on each view,
        // because the kept 50000 is not replaced here. A running quarter is left out, since its
        // figures are still expected to move.
        if (figures && ended) {
            if (const Json* before = shown.find(period))
                quarter["changed"] = changes_since(*before, *figures);
            else
                shown.keep(period, *figures, now);
        }
        quarters.push_back(std::move(quarter));
    }
    // One write after the loop covers any quarters kept in it, so reading this view can change the
    // preferences.
    shown.save();

    bool calendar = read.periods == QuarterPeriods::calendar;
    Json notes = Json::array();
    for (auto& note : notes_for(read))
        notes.push_back(std::move(note));
    return Json{
        {"year", read.tax_year.label},
        {"caption", "Tax year " + read.tax_year.label + ", " + (calendar ? "calendar" : "standard") +
                        " periods (" + span_text(read.quarters.front().year_from, read.quarters.back().to) +
                        ")"},
        {"intro",
         "What Making Tax Digital for Income Tax asks for after each quarter: the year's figures so far, "
         "from its first day to the quarter's last, on a cash basis (income by the day it was paid, "
         "expenses by their date), under the names of HMRC's Self-Employment Business API. Brindle "
         "sends nothing to HMRC: export an update for your MTD software, or copy its figures."},
        {"notes", std::move(notes)},
        {"headings", Json{{"figure", "Cumulative figures"}, {"export", "Export"}, {"changed", "Changed"}}},
        {"lines", std::move(lines)},
        {"quarters", std::move(quarters)}};
}

// Keeps the figures as they are at this moment, read afresh, so the next view compares against
// them and the change note goes away. A quarter that has not ended is passed over without an
// error.
void mark_quarter_shown(Store& store, Preferences& preferences, Instant now, std::string_view label,
                        int number) {
    QuarterlyRead read = read_quarters(store, now, label);
    const QuarterPeriod& period = quarter_numbered(read.quarters, number);
    const auto& figures = read.figures[static_cast<std::size_t>(number - 1)];
    if (!figures || !has_ended(period, now))
        return;
    ShownQuarters shown(preferences);
    shown.keep(period, *figures, now);
    shown.save();
}

ReportFile quarter_update_file(Store& store, Preferences& preferences, Instant now, std::string_view label,
                               int number, QuarterFile type) {
    QuarterlyRead read = read_quarters(store, now, label);
    const QuarterPeriod& period = quarter_numbered(read.quarters, number);
    const auto& figures = read.figures[static_cast<std::size_t>(number - 1)];
    // A running quarter may be exported with its figures so far; one that has not started is
    // refused.
    if (!figures)
        throw Failure("Q" + std::to_string(number) + " starts " + format_date(period.from, "d MMM yyyy") +
                          ": there is nothing to export yet.",
                      FailureKind::invalid);
    // Exporting an ended quarter counts as showing it: the exported figures replace the kept ones,
    // so later change notes are measured from this export. An export of a running quarter is not
    // remembered.
    if (has_ended(period, now)) {
        ShownQuarters shown(preferences);
        shown.keep(period, *figures, now);
        shown.save();
    }
    if (type == QuarterFile::json)
        return ReportFile{file_name(period, "json"), update_json_text(period, *figures)};
    return ReportFile{file_name(period, "csv"), report_csv_text(update_csv_rows(period, *figures))};
}

} // namespace brindle
