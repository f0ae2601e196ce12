// SPDX-License-Identifier: GPL-3.0-or-later
#include "time_argument.h"

#include "messages.h"

#include <charconv>
#include <chrono>

namespace vantorel::archiver {
namespace {

namespace chrono = std::chrono;

// Accepts only a minus, at least one digit and a unit letter, so the shortest form is three
// characters: "-7d" gives the digits "7", a count of 7 and seven days, which is 604,800,000 ms.
std::optional<chrono::milliseconds> relativeSpan(std::string_view text) {
    if (text.size() < 3 || text.front() != '-') {
        return std::nullopt;
    }
    // The digits between the minus and the unit letter. from_chars must use every one of them, so
    // "-7.5d" fails; "--7d" reads as -7 and is turned away by the sign check.
    const std::string_view digits = text.substr(1, text.size() - 2);
    long long count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // A year of seconds and more than a thousand years of weeks both fit.
    if (error != std::errc{} || end != digits.data() + digits.size() || count < 0 ||
        count > 100'000'000'000LL) {
        return std::nullopt;
    }
    switch (text.back()) {
    case 's':
        return chrono::seconds{count};
    case 'm':
        return chrono::minutes{count};
    case 'h':
        return chrono::hours{count};
    case 'd':
        return chrono::days{count};
    case 'w':
        return chrono::weeks{count};
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<core::UtcMilliseconds> parseTimeArgument(std::string_view text, RangeEnd end,
                                                       core::UtcMilliseconds now,
                                                       std::string& error) {
    // A To end is exclusive, so one millisecond more covers the named millisecond itself: "now" as
    // To gives now + 1 ms.
    const chrono::milliseconds next{end == RangeEnd::To ? 1 : 0};
    if (text == "now") {
        return now + next;
    }
    if (const auto span = relativeSpan(text)) {
        // For example, "-24h" as From gives now minus 86,400,000 ms.
        return now - *span + next;
    }
    if (const auto time = core::parseUtcIso(text)) {
        // A date with no time, with or without a trailing Z; as From it falls through and adds
        // nothing.
        const bool dateAlone = text.size() == core::UtcDateLength ||
                               (text.size() == core::UtcDateLength + 1 && text.back() == 'Z');
        if (dateAlone && end == RangeEnd::To) {
            // The first millisecond of the next day, so the exclusive end takes in the whole date.
            return *time + chrono::days{1};
        }
        return *time + next;
    }
    // error is set only here; on success it is left as the caller passed it.
    error = quotedName(text) +
            " is no time: give 2026-11-21, 2026-11-21T10:12:42Z, -7d, -24h, -30m or now";
    return std::nullopt;
}

} // namespace vantorel::archiver
