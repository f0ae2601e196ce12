// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart_axis.h"

#include "core/utc_time.h"
#include "latin1.h"

#include <algorithm>
#include <cmath>

namespace vantorel::ui {

namespace {

constexpr int RowsPerLabelBeforeThinning = 30;

} // namespace

// Rounds rows / 30 half to even with integers. 45 rows: quotient 1, twice the remainder 30 equals
// 30 and 1 is odd, so 2. 75 rows: quotient 2 is even, so 2. 100 rows: twice the remainder is 20,
// so 3.
int ChartAxis::thinningStep(int rows) {
    constexpr int Rows = RowsPerLabelBeforeThinning;
    if (rows <= Rows) {
        return 0;
    }
    const int quotient = rows / Rows;
    const int twiceRemainder = 2 * (rows % Rows);
    if (twiceRemainder > Rows || (twiceRemainder == Rows && quotient % 2 == 1)) {
        return quotient + 1;
    }
    return quotient;
}

int ChartAxis::labelSpacing(int minimum, double labelRoom, double pixelsPerRow) {
    // The divisor is at least 1e-9 so that a zero row width does not divide by zero, and rows is
    // capped at 1e9 before the int cast. A room of 60 pixels at 0.5 pixels per row gives 120 rows.
    const double rows = std::ceil(labelRoom / std::max(pixelsPerRow, 1e-9));
    return std::max({minimum, 1, static_cast<int>(std::min(rows, 1e9))});
}

ChartAxis::RowLabel ChartAxis::cutLabel(std::string_view timestamp) {
    RowLabel label;
    if (!timestamp.empty()) {
        const std::string_view timeOfDay = core::utcTimeOfDayPart(timestamp);
        // At most 8 characters are copied. A non-empty timestamp whose time part is empty gives
        // size 0: an empty label, not the row number.
        label.size = static_cast<std::int8_t>(timeOfDay.copy(label.characters.data(), 8));
    }
    return label;
}

QString ChartAxis::labelText(const RowLabel& label, int row) {
    if (label.size < 0) {
        return QString::number(row);
    }
    return shownLatin1(
        std::string_view(label.characters.data(), static_cast<std::size_t>(label.size)));
}

QString ChartAxis::rowLabel(std::string_view timestamp, int row) {
    return labelText(cutLabel(timestamp), row);
}

QString ChartAxis::timeSpan(std::string_view first, std::string_view last) {
    if (first.empty() && last.empty()) {
        return {};
    }
    if (first == last || last.empty()) {
        return shownLatin1(first);
    }
    if (first.empty()) {
        return shownLatin1(last);
    }
    // "2026-11-21 10:12:04 – 10:24:31 UTC": one date when both share it.
    constexpr std::size_t DateAndBlank = core::UtcTimeOfDayOffset;
    // The shared date is dropped only when first holds a full date and time and last reaches past
    // the date and blank, so that last.substr(DateAndBlank) is not empty.
    if (first.size() >= core::UtcDateAndTimeLength && last.size() > DateAndBlank &&
        first.substr(0, DateAndBlank) == last.substr(0, DateAndBlank)) {
        return shownLatin1(first.substr(0, core::UtcDateAndTimeLength)) + u" \u2013 " +
               shownLatin1(last.substr(DateAndBlank));
    }
    return shownLatin1(first) + u" \u2013 " + shownLatin1(last);
}

ChartAxis::Range ChartAxis::fitToStep(Range range, double step) {
    if (!(step > 0)) {
        return range;
    }
    // Without the tolerance, a lower end of 3 * 0.1, stored slightly below 0.3, would floor to
    // 0.2.
    const double tolerance = step * 1e-9;
    return {std::floor((range.lower + tolerance) / step) * step,
            std::ceil((range.upper - tolerance) / step) * step};
}

} // namespace vantorel::ui
