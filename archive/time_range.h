// SPDX-License-Identifier: GPL-3.0-or-later
// A span of time in milliseconds since 1970-01-01 00:00:00 UTC: from its
// first millisecond up to, not including, its end.
#pragma once

#include <cstdint>

namespace vantorel::archive {

struct TimeRange {
    std::int64_t from = 0;
    std::int64_t to = 0;

    bool contains(std::int64_t timeMs) const { return timeMs >= from && timeMs < to; }
    bool empty() const { return to <= from; }
};

} // namespace vantorel::archive
