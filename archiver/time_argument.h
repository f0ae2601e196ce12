// SPDX-License-Identifier: GPL-3.0-or-later
// The times the archive's commands take after --from and --to, all in UTC:
//
//   2026-11-21T10:12:42Z   ISO 8601 (as core/utc_time.h reads it: seconds,
//   2026-11-21 10:12       fractions and the Z optional, T or a blank)
//   2026-11-21             a date: the whole day
//   -7d  -24h  -30m  -90s  -2w   that long before now
//   now
//
// A date alone stands for its whole day: from its first millisecond, or, as
// the end of a range, up to its last.
#pragma once

#include "core/utc_time.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantorel::archiver {

enum class RangeEnd { From, To };

// The first millisecond the text names as the start of a range (From), or
// the first millisecond after it as the end of one (To). Nothing, with error
// set, when the text is none of the forms above.
std::optional<core::UtcMilliseconds> parseTimeArgument(std::string_view text, RangeEnd end,
                                                       core::UtcMilliseconds now,
                                                       std::string& error);

} // namespace vantorel::archiver
