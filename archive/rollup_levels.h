// SPDX-License-Identifier: GPL-3.0-or-later
// The block lengths of the rollups: every record is summed up in the block of
// each length that holds its time (blocks start at multiples of their length
// since 1970). A trend reads the longest blocks that still fit its buckets,
// so a range of any length costs a bounded number of rows: a year in days, a
// month in hours, a day in ten-minute blocks; below a minute per bucket it
// reads the records themselves. Each length is a whole multiple of the one
// before it, so a block of one level is made of whole blocks of the level
// below.
#pragma once

#include <array>
#include <cstdint>

namespace vantorel::archive {

inline constexpr std::array<std::int64_t, 4> RollupSpansMs{
    60 * 1000,
    10 * 60 * 1000,
    60 * 60 * 1000,
    24 * 60 * 60 * 1000,
};

inline constexpr std::int64_t FinestRollupSpanMs = RollupSpansMs.front();

// The start of the block of length span that holds timeMs.
constexpr std::int64_t blockStart(std::int64_t timeMs, std::int64_t span) {
    const std::int64_t remainder = timeMs % span;
    return timeMs - (remainder < 0 ? remainder + span : remainder);
}

} // namespace vantorel::archive
