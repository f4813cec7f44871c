#pragma once

#include "core/format/money.h"
#include "core/store/value.h"

namespace brindle {

// The money value of one invoice line: for a "time" line (quantity ÷ 60) × unitRateInPence in double
// precision, rounded half up; for any other type quantity × unitRateInPence. Every screen, document,
// report and export values invoice lines with this and nothing else.
Money line_amount(const Json& line);

// The sum of line_amount() over a list of lines (anything but an array is worth nothing). No tax,
// discount or rounding is applied to the total.
Money invoice_total(const Json& lines);

} // namespace brindle
