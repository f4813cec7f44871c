/*
 * Turns report figures read from the store into JSON whose money and dates are already display
 * text, for the reports screen and the printable page, and also produces the CSV files and closes
 * or reopens a financial year. Each report entry point settles on a year, gathers ReportFigures
 * inside a single store.read over report_tables, and passes them to small builders that work from
 * their arguments alone. A closed year's SA103 boxes come from its stored snapshot, while the
 * income, billing and tax sections still come from the figures just gathered. Closing a year
 * checks that it has ended, reads the snapshot, and then stores it in a separate call.
 */
#include "core/domain/report_views.h"

#include "core/base/failure.h"
#include "core/base/text.h"
#include "core/domain/expense_categories.h"
#include "core/domain/quarterly_updates.h"
#include "core/domain/report_csv.h"
#include "core/domain/sa103_rules.h"
#include "core/format/calendar.h"
#include "core/format/money.h"
#include "core/store/record_members.h"
#include "core/store/store.h"

#include <charconv>

namespace brindle {

namespace {

// Shown in table cells for a date that is not set, the total of a void invoice, and an entry with
// no invoice.
const std::string dash = "—";

// The share of `part` in `whole` as a percentage, for the bars; 0 when the whole is nothing.
double share(Money part, Money whole) {
    // The test also keeps zero out of the divisor. Converting to double first keeps the fraction:
    // 1 of 3 gives 33.33…, where integer division would cut it to 33.
    return whole <= 0 ? 0.0 : static_cast<double>(part) * 100.0 / static_cast<double>(whole);
}

// Reads the year from the first four characters and the month from the sixth and seventh, so
// "2024-04" is labelled as April 2024. The key must have at least seven characters, because the
// pointers are formed without a length check; the separator is not looked at.
std::string month_label(const std::string& key) {
    int year = 0;
    int month = 0;
    std::from_chars(key.data(), key.data() + 4, year);
    std::from_chars(key.data() + 5, key.data() + 7, month);
    return format_date(local_midnight(year, month, 1), "MMM yyyy");
}

std::string optional_date(const std::optional<Instant>& date, std::string_view pattern) {
    return date ? format_date(*date, pattern) : dash;
}

// Only a leading ASCII letter a to z changes, so "paid" becomes "Paid"; an empty word or any other
// first character comes back as it was. The word is a by-value copy, so the row's own status stays
// in its stored form.
std::string capitalised(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

// The words bring their own leading space: with " invoice" and " invoices", 1 gives "1 invoice"
// and 0 gives "0 invoices".
std::string plural(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + std::string(count == 1 ? one : many);
}

Json status_bar(const StatusAmounts& amounts, Money total) {
    return Json{{"paid", share(amounts.paid, total)},
                {"sent", share(amounts.sent, total)},
                {"raised", share(amounts.raised, total)}};
}

Json billed_bar(const BilledAmounts& amounts, Money total) {
    return Json{{"billed", share(amounts.billed, total)}, {"unbilled", share(amounts.unbilled, total)}};
}

// Formats the income section. Months without any amount are dropped, but each client in the
// summary gets a row, even one with no parts.
Json income_json(const IncomeSummary& income) {
    Money total = income.amounts.total();
    Json months = Json::array();
    for (const auto& [key, amounts] : income.by_month) {
        // Each status is tested by itself rather than their sum, so a month is skipped only when
        // all three are zero.
        if (amounts.raised == 0 && amounts.sent == 0 && amounts.paid == 0)
            continue;
        months.push_back(Json{{"label", month_label(key)},
                              {"amount", format_money(amounts.total())},
                              {"bar", status_bar(amounts, total)}});
    }
    Json clients = Json::array();
    for (const auto& client : income.by_client) {
        Json parts = Json::array();
        // Adds one phrase to the client's row and leaves out zero amounts, so a client with
        // nothing sent has no "sent" phrase. It holds a reference to parts, so its calls must come
        // before parts is moved into the client's object; their order is the order of the phrases.
        auto part = [&parts](Money amount, const char* words, const char* tone) {
            if (amount != 0)
                parts.push_back(Json{{"text", format_money(amount) + words}, {"tone", tone}});
        };
        part(client.amounts.raised, " raised", "raised");
        part(client.amounts.sent, " sent", "sent");
        part(client.amounts.paid, " raised & paid", "paid");
        clients.push_back(Json{{"name", client.name},
                               {"amount", format_money(client.amounts.total())},
                               {"parts", std::move(parts)},
                               {"bar", status_bar(client.amounts, total)}});
    }
    return Json{{"raised", format_money(income.amounts.raised)},
                {"sent", format_money(income.amounts.sent)},
                {"paid", format_money(income.amounts.paid)},
                {"total", format_money(total)},
                {"months", std::move(months)},
                {"clients", std::move(clients)}};
}

// The mileage rate is in whole pence and is used for the label alone. The values of time, mileage
// and charges are taken from the summary as they are, not multiplied out again here.
Json billing_json(const BillingSummary& billing, std::int64_t mileage_rate) {
    Money total = billing.amounts.total();
    Json months = Json::array();
    for (const auto& [key, amounts] : billing.by_month) {
        if (amounts.total() == 0)
            continue;
        months.push_back(Json{{"label", month_label(key)},
                              {"amount", format_money(amounts.total())},
                              {"bar", billed_bar(amounts, total)}});
    }
    Json clients = Json::array();
    for (const auto& client : billing.by_client) {
        Json lines = Json::array();
        // Either figure is enough for a line, so hours worked at no charge still appear beside a
        // value of zero. The mileage line below follows the same rule.
        if (client.minutes != 0 || client.time_value != 0)
            lines.push_back(Json{{"label", "Hours: " + format_duration(client.minutes)},
                                 {"value", format_money(client.time_value)}});
        // With 1234 miles and a rate of 45 the label reads "Miles: 1,234 @ 45p".
        if (client.miles != 0 || client.mileage_value != 0)
            lines.push_back(Json{{"label", "Miles: " + grouped_number(client.miles) + " @ " +
                                               std::to_string(mileage_rate) + "p"},
                                 {"value", format_money(client.mileage_value)}});
        if (client.charges != 0)
            lines.push_back(Json{{"label", "Additional charges"}, {"value", format_money(client.charges)}});
        clients.push_back(Json{{"name", client.name},
                               {"amount", format_money(client.amounts.total())},
                               {"lines", std::move(lines)},
                               {"bar", billed_bar(client.amounts, total)}});
    }
    return Json{{"billed", format_money(billing.amounts.billed)},
                {"unbilled", format_money(billing.amounts.unbilled)},
                {"total", format_money(total)},
                {"months", std::move(months)},
                {"clients", std::move(clients)}};
}

// The screen's compact tables and the printable page differ only in their date pattern and in the
// word for a mileage row.
struct TableStyle {
    // Both members are views that own nothing, so the text behind them must outlive the style. The
    // two styles below point at string literals, which last for the whole run.
    std::string_view date_pattern;
    std::string_view mileage_word;
};
constexpr TableStyle screen_style{"d MMM yy", "Miles"};
constexpr TableStyle print_style{"d MMM yyyy", "Mileage"};

// Returns pointers into figures.invoices, in the same order. They hold only while the figures are
// alive and that vector is not changed, so the result must not be kept beyond the caller's use of
// the figures.
std::vector<const InvoiceRow*> listed_invoices(const ReportFigures& figures, bool paid_only) {
    std::vector<const InvoiceRow*> rows;
    for (const auto& row : figures.invoices)
        if (!paid_only || row.status == "paid")
            rows.push_back(&row);
    return rows;
}

// Builds the invoice table for both the screen and the printed page; the style decides the date
// pattern. The count covers each row listed, void ones included, while the money total leaves void
// rows out.
Json invoice_table_json(const ReportFigures& figures, bool paid_only, TableStyle style) {
    Json rows = Json::array();
    Money total = 0;
    auto listed = listed_invoices(figures, paid_only);
    for (const InvoiceRow* row : listed) {
        // A void invoice keeps its row but adds nothing. Rows of 100.00, a void 50.00 and 25.00
        // give a total of 125.00 beside a count of 3 invoices, and the void row shows a dash for
        // its amount.
        if (!row->is_void())
            total += row->total;
        rows.push_back(Json{{"number", row->number},
                            {"client", row->client},
                            {"date", optional_date(row->issued_at, style.date_pattern)},
                            {"due", optional_date(row->due_at, style.date_pattern)},
                            {"status", capitalised(row->status)},
                            {"paid", optional_date(row->paid_at, style.date_pattern)},
                            {"total", row->is_void() ? dash : format_money(row->total)}});
    }
    return Json{{"rows", std::move(rows)},
                {"total", format_money(total)},
                {"countLine", plural(listed.size(), " invoice", " invoices")}};
}

std::string_view row_type(BillingRow::Kind kind, TableStyle style) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. The return after the switch covers a value that matches none of
    // the cases.
    switch (kind) {
    case BillingRow::Kind::time:
        return "Time";
    case BillingRow::Kind::charge:
        return "Charge";
    case BillingRow::Kind::mileage:
        return style.mileage_word;
    }
    return "";
}

// Needs figures gathered with EntryRows::include, as both callers ensure. Unlike the invoice
// table, it counts every row towards the total.
Json entry_table_json(const ReportFigures& figures, TableStyle style) {
    Json rows = Json::array();
    Money total = 0;
    for (const auto& row : figures.entries) {
        total += row.value;
        std::string quantity;
        std::string rate;
        // The meaning of quantity and rate depends on the kind: minutes and money per hour for
        // time, miles and whole pence per mile for mileage. A charge has neither, so both cells
        // stay empty and its value stands alone.
        if (row.kind == BillingRow::Kind::time) {
            quantity = format_duration(row.quantity);
            rate = format_money(row.rate) + "/hr";
        } else if (row.kind == BillingRow::Kind::mileage) {
            quantity = std::to_string(row.quantity) + " mi";
            rate = std::to_string(row.rate) + "p/mi";
        }
        rows.push_back(Json{{"date", format_date(row.date, style.date_pattern)},
                            {"type", std::string(row_type(row.kind, style))},
                            {"client", row.client},
                            {"description", row.description},
                            {"quantity", quantity},
                            {"rate", rate},
                            {"value", format_money(row.value)},
                            {"badge", badge_json(status_badge(row.status))},
                            {"invoice", row.invoice.empty() ? dash : row.invoice},
                            {"charge", row.kind == BillingRow::Kind::charge}});
    }
    std::size_t count = figures.entries.size();
    return Json{{"rows", std::move(rows)},
                {"total", format_money(total)},
                {"countLine", std::to_string(count) + (count == 1 ? " entry" : " entries")}};
}

// The summary lines for the year, taken from the figures just gathered even when the year is
// closed. Two lines carry a tone, "paid" and "unpaid"; the others send an empty one.
Json tax_json(const ReportFigures& figures) {
    const TaxSummary& tax = figures.tax;
    auto line = [](std::string label, std::string value, const char* tone = "") {
        return Json{{"label", std::move(label)}, {"value", std::move(value)}, {"tone", tone}};
    };
    return Json{{"caption", tax_period_caption(figures.year)},
                {"lines", Json::array({
                              line("Income received (paid invoices)", format_money(tax.income_received)),
                              line("Hours worked", format_duration(tax.minutes)),
                              line("Total mileage", grouped_number(tax.miles) + " miles (" +
                                                        format_money(tax.mileage_value) + ")"),
                              line("Total additional charges", format_money(tax.charges)),
                              line("Invoices raised", std::to_string(tax.invoices_raised)),
                              line("Paid", std::to_string(tax.paid), "paid"),
                              line("Unpaid", std::to_string(tax.unpaid), "unpaid"),
                          })}};
}

// Net profit is box 21 on the SA103S; a loss is box 22, shown as its size in red. In whole pounds the
// rounding can move a net of a few pence to the other box, which the form's figure then names.
Json net_json(Money net_profit, Money whole_pounds) {
    // Each sign is judged separately and zero counts as a profit. Turnover of 100.40 with one
    // expense of 100.10 is an exact profit of 0.30, box 21. In whole pounds that is 100 less 101,
    // a loss of 1, so the form's figure gets " loss (box 22)" added. When both signs agree, the
    // whole amount stands without a label.
    bool loss = net_profit < 0;
    bool whole_loss = whole_pounds < 0;
    // The minus sign is dropped here and for the exact amount below, since the box, the label or
    // the added words already say that it is a loss.
    std::string whole_amount = format_whole_pounds(whole_loss ? -whole_pounds : whole_pounds);
    return Json{{"box", loss ? "22" : "21"},
                {"label", loss ? "Net loss" : "Net profit"},
                {"amount", format_money(loss ? -net_profit : net_profit)},
                {"loss", loss},
                {"wholePounds", whole_loss == loss
                                    ? whole_amount
                                    : whole_amount + (whole_loss ? " loss (box 22)" : " profit (box 21)")}};
}

// From this turnover the return wants the full self-employment pages, whose box numbers differ.
constexpr Money full_form_turnover = 9'000'000;

// Money counts pence, so the threshold of 9'000'000 is the £90,000 in the text. Turnover of
// exactly that amount already gets the full-form wording, and one penny less gets the short
// form's. The sentence on cash accounting follows in both cases.
std::string sa103_intro(Money turnover) {
    std::string form =
        turnover >= full_form_turnover
            ? "Figures for your Self Assessment tax return. Turnover is £90,000 or more, so the full "
              "form applies (SA103F — Self Employment, Full); the box numbers below are the short "
              "form's."
            : "Figures for your Self Assessment tax return (SA103 — Self Employment, Short).";
    return form + " Based on cash accounting: income is counted when paid, not when invoiced.";
}

// The simplified mileage allowance beside what the same miles are worth to clients; nothing without miles.
// The entries of a closed year are locked, so their miles still match its snapshot.
Json mileage_allowance_json(const ReportFigures& figures, const std::string& year_word) {
    const TaxSummary& tax = figures.tax;
    // The null becomes a JSON null for the whole mileage block.
    if (tax.miles <= 0)
        return nullptr;
    auto line = [](std::string label, std::string value, const char* box = "") {
        return Json{{"label", std::move(label)}, {"value", std::move(value)}, {"box", box}};
    };
    // Two different rates meet here. The billing value uses the rate charged to clients, while the
    // allowance is worked out from the miles alone under the simplified scheme. The third line
    // names box 12, yet the amount is not added to that box, as the note tells the reader.
    return Json{
        {"lines", Json::array({
                      line("Business miles logged in this " + year_word, grouped_number(tax.miles)),
                      line("Billing value of those miles (" + std::to_string(figures.mileage_rate_in_pence) +
                               "p a mile)",
                           format_money(tax.mileage_value)),
                      line("Simplified mileage allowance you may claim",
                           format_money(simplified_mileage_allowance(tax.miles)), "12"),
                  })},
        {"rate", "HMRC's simplified rate for cars and vans: " +
                     std::to_string(simplified_mileage_first_rate) + "p a mile for the first " +
                     grouped_number(simplified_mileage_threshold) + " business miles of the year, " +
                     std::to_string(simplified_mileage_later_rate) + "p a mile after."},
        {"note",
         "It is claimed instead of the vehicle's actual costs (fuel, insurance, repairs, servicing), so "
         "it is not in box 12 above: add it there only if you leave those costs out. It never "
         "changes box 9: the miles billed to clients are income, counted in turnover when their "
         "invoice is paid."}};
}

// Builds the SA103 section with two columns: exact amounts and the whole pounds for the form.
// Closing a year freezes its turnover, expense boxes, total and net profit; the mileage block and
// the note on unfiled expenses are still taken from the figures.
Json sa103_json(const ReportFigures& figures, const std::optional<ClosedYear>& closed, Instant now) {
    // A reference to whichever snapshot applies. Both belong to the caller's arguments and outlive
    // this call.
    const YearSnapshot& shown = closed ? closed->snapshot : figures.sa103;
    // Every box of the snapshot, a missing one as 0, before rounding.
    YearSnapshot all_boxes = shown;
    // try_emplace adds only the boxes that are absent and leaves existing amounts alone. The loop
    // further down looks up each category with at(), which would throw for a box not filled in
    // here. The work is done on a copy, so the snapshot being shown keeps its original content.
    for (const auto& category : expense_categories)
        all_boxes.expenses.try_emplace(category.box, 0);
    YearSnapshot whole = in_whole_pounds(all_boxes);
    bool tax_year = is_tax_year(figures.year);
    std::string year_word = tax_year ? "tax year" : "financial year";
    Json boxes = Json::array();
    for (const auto& category : expense_categories) {
        // Boxes follow the order of expense_categories, and each category gets a row even at zero.
        // The active flag is set for amounts above zero, which lets the screen tell used boxes
        // from empty ones.
        Money amount = all_boxes.expenses.at(category.box);
        boxes.push_back(Json{{"box", std::to_string(category.box)},
                             {"label", category.label},
                             {"amount", format_money(amount)},
                             {"wholePounds", format_whole_pounds(whole.expenses.at(category.box))},
                             {"active", amount > 0}});
    }
    const FinancialYear& year = figures.year;
    // canClose needs a year that has ended and is not yet closed, and endsLine gives the reason
    // while the year is still running. This only shapes the screen: close_report_year tests the
    // end date again before it stores anything.
    bool ended = has_financial_year_ended(year, now);
    Json closing = Json{{"closeLabel", "Close year " + year.label},
                        {"canClose", !closed && ended},
                        {"endsLine", ended ? Json(nullptr)
                                           : Json("This year ends " + format_date(year.to, "d MMM yyyy") +
                                                  " — it can be closed after that date.")},
                        {"reopenLabel", "Reopen year " + year.label}};
    Json year_note = nullptr;
    // Stays null for a year that matches the tax year, so the note on apportioning appears only
    // where the dates differ.
    if (!tax_year)
        year_note =
            "This financial year runs " + format_date(year.from, "d MMM yyyy") + " – " +
            format_date(year.to, "d MMM yyyy") +
            ", not 6 April to 5 April. The return asks for the figures of each tax year, so these must be "
            "apportioned to the tax years (6 April – 5 April) they fall in.";
    Json unfiled = nullptr;
    if (figures.unfiled_expenses != 0)
        unfiled = format_money(figures.unfiled_expenses) +
                  " of this year's expenses has no SA103 box (\"Other (not in any box)\") and is left out of "
                  "these figures.";
    // The exact column comes from shown and the form column from whole, and neither is derived
    // from the other here. Expenses of 10.20 and 20.30 total 30.50 exactly, but round up to 11 and
    // 21 and so total 32 on the form. That gap is what wholePoundsNote explains, and its box
    // number follows the sign of the rounded net, not the exact one.
    return Json{
        {"closed", closed ? Json{{"notice", "Year closed on " + format_date(closed->closed_at, "d MMM yyyy")}}
                          : Json(nullptr)},
        {"intro", sa103_intro(shown.turnover)},
        {"turnoverExplain", "Total income received in this " + year_word +
                                " — based on payment date, not invoice date (cash accounting)"},
        {"yearNote", std::move(year_note)},
        {"unfiledNote", std::move(unfiled)},
        {"columns", Json{{"amount", "Amount"}, {"wholePounds", "On the form"}}},
        {"turnover", format_money(shown.turnover)},
        {"turnoverWholePounds", format_whole_pounds(whole.turnover)},
        {"boxes", std::move(boxes)},
        {"totalExpenses", format_money(shown.total_expenses)},
        {"totalExpensesWholePounds", format_whole_pounds(whole.total_expenses)},
        {"net", net_json(shown.net_profit, whole.net_profit)},
        {"wholePoundsNote",
         "The form takes whole pounds: turnover rounded down, each expense box rounded up, "
         "and boxes 20 and " +
             std::string(whole.net_profit < 0 ? "22" : "21") +
             " worked out from the rounded boxes, so they can differ from the exact "
             "figures by a pound or more."},
        {"mileage", mileage_allowance_json(figures, year_word)},
        {"closing", std::move(closing)}};
}

Json year_json(const FinancialYear& year) {
    return Json{{"label", year.label}, {"caption", financial_year_caption(year)}};
}

} // namespace

// Puts a comma wherever the number of digits still to come is a multiple of three. For 1234567
// that is before the 2, with six left, and before the 5, with three left. The sign is taken off
// first so that it is not counted as a digit, and -1234 becomes "-1,234".
std::string grouped_number(std::int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The test on i keeps a comma from leading a number such as 123, whose length is itself a
        // multiple of three.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return value < 0 ? "-" + grouped : grouped;
}

namespace {

// The year asked for among those offered, else the newest.
const FinancialYear& chosen_year(const std::vector<FinancialYear>& years, const std::string& label) {
    // Returns a reference into the list, so the list must outlive the result. It must also hold at
    // least one year, newest first, for the fallback to work. An unknown or empty label is no
    // error here, unlike in labelled_year.
    for (const auto& year : years)
        if (year.label == label)
            return year;
    return years.front();
}

} // namespace

// Everything is read in one transaction, so the years offered, the figures and the closed snapshot
// describe the same state of the store. The finished JSON holds its own text and refers to nothing
// inside the transaction.
Json reports_view(Store& store, Instant now, const ReportsRequest& request) {
    return store.read(report_tables, [&](Transaction& transaction) {
        FinancialYearStart start = financial_year_start(transaction);
        auto years = report_years(transaction, start, now);
        // Points into years, which lives until the end of the lambda; years must not be changed
        // while this is in use.
        const FinancialYear* selected = &chosen_year(years, request.year);

        // The same request.entries decides below whether billingDetail is built, so the table is
        // never made from figures gathered without entry rows.
        ReportFigures figures = report_figures(transaction, *selected, request.entries);
        auto closed = get_closed_year(transaction, selected->label);

        Json offered = Json::array();
        for (const auto& year : years)
            offered.push_back(year_json(year));
        Json year = year_json(*selected);
        // The link carries the date the year starts on, in the three parts that report_link_year
        // checks and turns back into a year. A year starting on 6 April 2024 gives 2024, 4 and 6.
        // The calendar year is read in local time because the start is a local midnight.
        year["link"] = Json{{"fy", local_time(selected->from).year}, {"fm", start.month}, {"fd", start.day}};
        year["files"] =
            Json{{"invoices", invoices_csv_name(*selected)}, {"entries", billing_detail_csv_name(*selected)}};
        // A detail table that was not asked for is null, which differs from a table with no rows.
        // Invoice rows are limited to paid ones unless the request includes unpaid.
        return Json{{"years", std::move(offered)},
                    {"year", std::move(year)},
                    {"income", income_json(figures.income)},
                    {"billing", billing_json(figures.billing, figures.mileage_rate_in_pence)},
                    {"invoiceDetail", request.invoice_rows
                                          ? invoice_table_json(figures, !request.include_unpaid, screen_style)
                                          : Json(nullptr)},
                    {"billingDetail", request.entries == EntryRows::include
                                          ? entry_table_json(figures, screen_style)
                                          : Json(nullptr)},
                    {"tax", tax_json(figures)},
                    {"sa103", sa103_json(figures, closed, now)},
                    {"quarterlyUpdates", has_quarterly_updates(*selected)}};
    });
}

// Picks the year just as reports_view does, so an unknown label gives the file of the newest year,
// not an error. The file name is built from the year actually used.
ReportFile report_csv_file(Store& store, Instant now, ReportType type, const ReportsRequest& request) {
    return store.read(report_tables, [&](Transaction& transaction) {
        auto years = report_years(transaction, financial_year_start(transaction), now);
        const FinancialYear& year = chosen_year(years, request.year);
        if (type == ReportType::invoices) {
            // The invoice file needs no entry rows, so they are not requested; the billing file
            // below does ask for them.
            ReportFigures figures = report_figures(transaction, year, EntryRows::omit);
            return ReportFile{invoices_csv_name(year),
                              report_csv_text(invoices_csv_rows(figures, !request.include_unpaid))};
        }
        ReportFigures figures = report_figures(transaction, year, EntryRows::include);
        return ReportFile{billing_detail_csv_name(year), report_csv_text(billing_detail_csv_rows(figures))};
    });
}

// The match is exact and case-sensitive, so "Invoices" gives no type. The two words are the same
// ones that printable_report_view writes as its type.
std::optional<ReportType> report_type_named(std::string_view name) {
    if (name == "invoices")
        return ReportType::invoices;
    if (name == "entries")
        return ReportType::entries;
    return std::nullopt;
}

// Finds the year from the start date in the link itself, not from the start held in the store, so
// a later change to the stored start does not alter which year the link names.
FinancialYear report_link_year(const ReportLink& link) {
    const FinancialYearStart& start = link.start;
    // Days stop at 28 so that the date exists in every month, February included. The checks come
    // before local_midnight, which is therefore given only real dates.
    if (link.start_year < 1 || link.start_year > 9999 || start.month < 1 || start.month > 12 ||
        start.day < 1 || start.day > 28)
        throw Failure("That report link names no financial year.", FailureKind::invalid);
    return financial_year_of(local_midnight(link.start_year, start.month, start.day), start);
}

// The link is resolved before the store is read, so a malformed one fails without a transaction.
// The year is not compared with those offered on the reports screen.
Json printable_report_view(Store& store, Instant now, const ReportLink& link) {
    FinancialYear year = report_link_year(link);
    return store.read(report_tables, [&](Transaction& transaction) {
        bool invoices = link.type == ReportType::invoices;
        ReportFigures figures =
            report_figures(transaction, year, invoices ? EntryRows::omit : EntryRows::include);
        // The company name comes from record 1 of companyProfile; without that record the heading
        // is left blank and the page is still produced.
        auto profile = transaction.get("companyProfile", 1);
        std::string title = invoices ? "Invoice Detail" : "Billing Detail";
        Json table = invoices ? invoice_table_json(figures, link.paid_only, print_style)
                              : entry_table_json(figures, print_style);
        // Copied out before the table is moved into the result. Items in a braced list are
        // evaluated from left to right, so footerLine would otherwise read from a table that had
        // already been moved away.
        std::string count_line = table["countLine"].get<std::string>();
        return Json{{"type", invoices ? "invoices" : "entries"},
                    {"toolbarTitle", title + " — " + year.label},
                    {"company", profile ? text_member(*profile, "name") : ""},
                    {"heading", title + (invoices && link.paid_only ? " (Paid Only)" : "")},
                    {"caption", financial_year_caption(year)},
                    {"table", std::move(table)},
                    {"footerLine", count_line + " — generated " + format_date(now, "d MMM yyyy")}};
    });
}

namespace {

// Resolves a label strictly, for changes to a year: a label that does not fit the stored start of
// the financial year throws instead of falling back to another year. The start is fetched in a
// short read of its own that finishes before the caller goes on to use the store.
FinancialYear labelled_year(Store& store, std::string_view label) {
    FinancialYearStart start = store.read(
        {"companyProfile"}, [](Transaction& transaction) { return financial_year_start(transaction); });
    auto year = financial_year_labelled(label, start);
    if (!year)
        throw Failure("There is no financial year " + std::string(label) + ".", FailureKind::invalid);
    return *year;
}

} // namespace

// Stores the year's SA103 figures as its snapshot, which sa103_json then shows in place of newly
// gathered ones. A label that names no year, or a year that has not ended by the store's clock,
// throws before anything is written.
ClosedYear close_report_year(Store& store, std::string_view label) {
    FinancialYear year = labelled_year(store, label);
    if (!has_financial_year_ended(year, store.clock().now()))
        throw Failure("This year ends " + format_date(year.to, "d MMM yyyy") +
                          " — it can be closed after that date.",
                      FailureKind::invalid);
    YearSnapshot snapshot = store.read(
        report_tables, [&year](Transaction& transaction) { return sa103_figures(transaction, year); });
    close_year(store, year.label, snapshot);
    // Read back so that the caller gets the closing record as stored, with its own time. If none
    // is found, one is put together from the snapshot just taken and the current time.
    auto closed = get_closed_year(store, year.label);
    return closed ? *closed : ClosedYear{year.label, store.clock().now(), snapshot};
}

// The user must type the year's label as confirmation. Spaces around it are trimmed, but the rest
// must match exactly, and a mismatch throws before reopen_year is called. The result is whatever
// reopen_year returns, so the caller must handle an empty one.
std::optional<ClosedYear> reopen_report_year(Store& store, std::string_view label,
                                             std::string_view confirmation) {
    FinancialYear year = labelled_year(store, label);
    if (trim(confirmation) != year.label)
        throw Failure("Type " + year.label + " to confirm.", FailureKind::invalid);
    return reopen_year(store, year.label);
}

// Lists a closed year's figures as text for the audit record, in exact amounts rather than whole
// pounds. A net loss stays under netProfit with the amount as stored, without the switch of box
// and label made by net_json.
Json closed_year_audit_detail(const ClosedYear& closed) {
    const YearSnapshot& figures = closed.snapshot;
    Json detail = Json::object();
    detail["description"] = closed.label + ": turnover " + format_money(figures.turnover) + ", expenses " +
                            format_money(figures.total_expenses) + ", net profit " +
                            format_money(figures.net_profit);
    detail["year"] = closed.label;
    detail["closedAt"] = format_date(closed.closed_at, "d MMM yyyy, HH:mm:ss");
    detail["turnover"] = format_money(figures.turnover);
    // Walks the categories rather than the snapshot's own boxes, so each record has the same keys
    // whichever boxes were used. A category with box number 12 is written as "box12", and a box
    // the snapshot lacks is recorded as zero.
    for (const auto& category : expense_categories) {
        auto found = figures.expenses.find(category.box);
        detail["box" + std::to_string(category.box)] =
            format_money(found == figures.expenses.end() ? 0 : found->second);
    }
    detail["totalExpenses"] = format_money(figures.total_expenses);
    detail["netProfit"] = format_money(figures.net_profit);
    return detail;
}

} // namespace brindle
