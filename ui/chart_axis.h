// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the history chart's record axis, apart from any widget.
//
// Row r of the chart is record r of the group's table. Its label is the time
// of day cut out of the record's station timestamp (characters 12..19, or
// fewer when the text is shorter), or r when the record has no timestamp.
// Above 30 rows only every n-th row is labelled, n being rows / 30 rounded
// half to even; the labels then stand slanted. Labels never overlap: where
// the rows are narrower than a label needs, the spacing grows to fit.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace vantorel::ui {

class ChartAxis final {
public:
    ChartAxis() = delete;

    // Rows per label and tick above 30 rows: rows / 30 rounded half to even; 0
    // (the axis spaces its labels by itself) for 30 rows or fewer.
    static int thinningStep(int rows);

    // Rows between two labels so that neighbouring labels keep apart: at least
    // minimum, and enough rows to span the room one label takes along the axis
    // (its width when upright, its height times the square root of 2 when
    // slanted at 45 degrees), with pixelsPerRow the width of one row on screen.
    static int labelSpacing(int minimum, double labelRoom, double pixelsPerRow);

    // The label of a row cut out of its 8-bit timestamp and kept as its
    // characters: a drawing of 10,000 rows makes text only for the 30-odd rows
    // that carry a label.
    struct RowLabel {
        std::array<char, 8> characters{};
        // -1: the timestamp was empty and the label is the row number.
        std::int8_t size = -1;
    };
    static RowLabel cutLabel(std::string_view timestamp);
    static QString labelText(const RowLabel& label, int row);
    // cutLabel and labelText in one.
    static QString rowLabel(std::string_view timestamp, int row);

    // "first – last" of two timestamps, the date of the last left out when both
    // fall on the same day; one of them alone when the other is empty or equal.
    static QString timeSpan(std::string_view first, std::string_view last);

    // The range widened to whole steps, so that both its ends fall on a step:
    // the value axis ends on a labelled tick. A tolerance of a billionth of a step
    // keeps an end that is a step already from moving on by rounding.
    struct Range {
        double lower;
        double upper;
        bool operator==(const Range&) const = default;
    };
    static Range fitToStep(Range range, double step);
};

} // namespace vantorel::ui
