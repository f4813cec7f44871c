#pragma once

#include "core/base/clock.h"
#include "core/domain/financial_year.h"
#include "core/format/money.h"
#include "core/store/value.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace brindle {

class Store;

// ---- The pieces of the dashboard, each computed once here; the screen only draws them.

// Each value's share of their sum as a whole percentage, halves rounded up; all 0 when the sum is 0.
std::vector<int> whole_percentages(const std::vector<Money>& values);

// "▲ £12.00 (+5%) vs last year" or "▼ £10.00 (-100%) vs last year": the percentage is rounded with
// halves away from zero. Nothing when the previous total is not above zero.
struct ChangeLine {
    std::string text;
    bool rising = true; // the difference is zero or more
};
std::optional<ChangeLine> change_line(Money current_total, Money previous_total);

// Where a sent invoice's total goes by the calendar days from its due date to today.
enum class AgeingBucket { not_yet_due, days_1_to_30, days_31_to_60, days_over_60 };
AgeingBucket ageing_bucket(std::optional<Instant> due_at, Instant now);

// The twelve monthly buckets of a year: bucket n runs from bounds[n] up to, not including, bounds[n+1],
// each local midnight of the start day in the start month + n (months past December carry on).
std::array<Instant, 13> month_bucket_bounds(const FinancialYear& year, FinancialYearStart start);

// A number written with one decimal as the chart's points are ("72.3"); halves of the written digit
// round up.
std::string one_decimal(double value);

struct ChartSeries {
    std::string label;
    std::vector<Money> values;
    std::string colour;
    double stroke_width = 2;
    bool dashed = false;
    double opacity = 1;
    std::string client_id; // empty for a whole-year series
};

// The line chart in its 320 × 160 drawing: grid lines, each series' polyline points, the month labels.
Json line_chart(const std::vector<ChartSeries>& series, const std::vector<std::string>& month_labels);

struct DonutSlice {
    std::string key;
    std::string label;
    Money value = 0;
    std::string colour;
};

// The donut in its 180 × 180 drawing: the ring, and per slice above zero its dash length, gap and
// offset on the circle of radius 77 (the first slice starts at twelve o'clock).
Json donut_chart(const std::vector<DonutSlice>& slices, const std::string& centre_label,
                 const std::string& centre_value);

// ---- The screen

struct DashboardOptions {
    bool cumulative = true;
    bool per_client = false;
    std::vector<std::string> selected; // client ids picked in the per-client legend
};

// Everything the home screen shows at `now`, for the current financial year by the profile's start.
// Reads companyProfile, settings, clients, invoices, timeEntries and mileageEntries.
Json dashboard_view(Store& store, Instant now, const DashboardOptions& options);

} // namespace brindle
