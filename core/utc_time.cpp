// SPDX-License-Identifier: GPL-3.0-or-later
#include "utc_time.h"

#include <array>

namespace vantorel::core {
namespace {

namespace chrono = std::chrono;

// The digits are written least significant first, with zeros added until width is reached, then
// appended in reverse: 7 at width 2 gives "07", 2026 at width 4 gives "2026". The do-while writes
// at least one digit, so 0 at width 1 gives "0". The value is expected to be zero or more.
void appendDigits(std::string& out, long long value, int width) {
    std::array<char, 24> digits{};
    int n = 0;
    do {
        digits[static_cast<std::size_t>(n++)] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0) {
        out += digits[static_cast<std::size_t>(--n)];
    }
}

struct CivilTime {
    chrono::year_month_day date;
    chrono::hh_mm_ss<chrono::milliseconds> clock;
};

// Flooring to whole days keeps time minus day within one day and never negative, even before 1970:
// one millisecond before the epoch gives 1969-12-31 and 23:59:59.999.
CivilTime civilTime(UtcMilliseconds time) {
    const auto day = chrono::floor<chrono::days>(time);
    return {chrono::year_month_day{day}, chrono::hh_mm_ss{time - day}};
}

void appendDate(std::string& out, const chrono::year_month_day& date, std::string_view separator) {
    appendDigits(out, static_cast<int>(date.year()), 4);
    out += separator;
    appendDigits(out, static_cast<unsigned>(date.month()), 2);
    out += separator;
    appendDigits(out, static_cast<unsigned>(date.day()), 2);
}

void appendClock(std::string& out, const chrono::hh_mm_ss<chrono::milliseconds>& clock,
                 std::string_view separator) {
    appendDigits(out, clock.hours().count(), 2);
    out += separator;
    appendDigits(out, clock.minutes().count(), 2);
    out += separator;
    // Seconds are the last field written; the milliseconds in clock are left out, which is how the
    // station timestamp drops the part of a second.
    appendDigits(out, clock.seconds().count(), 2);
}

UtcMilliseconds inMilliseconds(chrono::system_clock::time_point time) {
    return chrono::floor<chrono::milliseconds>(time);
}

// Reads exactly count decimal digits at text[at...]; nothing when any is not one.
std::optional<int> digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<chrono::sys_days> dateAt(std::string_view text) {
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    // text[4] and text[7] are read only once all three digit groups were found, and the day's
    // group at offsets 8 and 9 proves the text is at least 10 long.
    if (!year || !month || !day || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const chrono::year_month_day date{chrono::year{*year},
                                      chrono::month{static_cast<unsigned>(*month)},
                                      chrono::day{static_cast<unsigned>(*day)}};
    // ok() refuses a date that does not exist, such as 2026-02-30, month 13 or day 00.
    if (!date.ok()) {
        return std::nullopt;
    }
    return chrono::sys_days{date};
}

} // namespace

std::string utcTimestampText(chrono::system_clock::time_point time) {
    return utcTimestampText(inMilliseconds(time));
}

std::string utcTimestampText(UtcMilliseconds time) {
    const CivilTime civil = civilTime(time);
    std::string text;
    // 19 for date and time plus 4 for " UTC", the exact length for a four-digit year.
    text.reserve(UtcDateAndTimeLength + UtcSuffix.size());
    appendDate(text, civil.date, "-");
    text += ' ';
    appendClock(text, civil.clock, ":");
    text += UtcSuffix;
    return text;
}

std::string utcTimeOfDayText(UtcMilliseconds time) {
    std::string text;
    appendClock(text, civilTime(time).clock, ":");
    text += UtcSuffix;
    return text;
}

std::string utcTimeAndAgeText(UtcSeconds time, chrono::system_clock::time_point now) {
    // Now is floored to whole seconds first; the sign is kept apart from the age so one unit table
    // serves past and future.
    const long long seconds = (chrono::floor<chrono::seconds>(now) - time).count();
    const long long age = seconds < 0 ? -seconds : seconds;
    struct Unit {
        long long seconds;
        const char* name;
    };
    constexpr std::array<Unit, 4> Units{{{86400, " d"}, {3600, " h"}, {60, " min"}, {1, " s"}}};
    // Units run from largest to smallest and the first that fits the age wins; an age of 0 fits
    // none and keeps seconds, "0 s ago". An age of 3725 s picks hours, and 3725 / 3600 writes "1 h
    // ago", the division dropping the rest.
    const Unit* unit = &Units.back();
    for (const Unit& candidate : Units) {
        if (age >= candidate.seconds) {
            unit = &candidate;
            break;
        }
    }
    std::string text = utcTimeOfDayText(time) + ", ";
    if (seconds < 0) {
        text += "in ";
    }
    appendDigits(text, age / unit->seconds, 1);
    text += unit->name;
    if (seconds >= 0) {
        text += " ago";
    }
    return text;
}

std::string utcCompactText(chrono::system_clock::time_point time) {
    const CivilTime civil = civilTime(inMilliseconds(time));
    std::string text;
    appendDate(text, civil.date, "");
    text += '-';
    appendClock(text, civil.clock, "");
    return text;
}

std::string utcIsoText(UtcMilliseconds time) {
    const CivilTime civil = civilTime(time);
    std::string text;
    appendDate(text, civil.date, "-");
    text += 'T';
    appendClock(text, civil.clock, ":");
    text += '.';
    // subseconds holds 0 to 999 ms, padded to three digits: 5 ms is written ".005".
    appendDigits(text, civil.clock.subseconds().count(), 3);
    text += 'Z';
    return text;
}

std::optional<UtcSeconds> parseUtcTimestamp(std::string_view text) {
    // The text must be 23 long, with " UTC" from offset 19 and a blank at offset 10; parseUtcIso
    // then gets 19 characters, whose 8 clock characters require the seconds and leave no room for
    // a fraction.
    if (text.size() != UtcDateAndTimeLength + UtcSuffix.size() ||
        text.substr(UtcDateAndTimeLength) != UtcSuffix || text[UtcDateLength] != ' ') {
        return std::nullopt;
    }
    const auto parsed = parseUtcIso(text.substr(0, UtcDateAndTimeLength));
    if (!parsed) {
        return std::nullopt;
    }
    return chrono::floor<chrono::seconds>(*parsed);
}

std::optional<UtcMilliseconds> parseUtcIso(std::string_view text) {
    // One trailing Z is removed, so "2026-11-21Z" is a date alone and means its midnight.
    if (!text.empty() && text.back() == 'Z') {
        text.remove_suffix(1);
    }
    if (text.size() < UtcDateLength) {
        return std::nullopt;
    }
    const auto day = dateAt(text);
    if (!day) {
        return std::nullopt;
    }
    UtcMilliseconds time{*day};
    if (text.size() == UtcDateLength) {
        return time;
    }
    if (text[UtcDateLength] != 'T' && text[UtcDateLength] != ' ') {
        return std::nullopt;
    }
    // "2026-11-21T" leaves clock empty and fails in digitsAt; clock[2] is read only after hours
    // and minutes were found, which needs five characters.
    const std::string_view clock = text.substr(UtcTimeOfDayOffset);
    const auto hours = digitsAt(clock, 0, 2);
    const auto minutes = digitsAt(clock, 3, 2);
    if (!hours || !minutes || clock[2] != ':' || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    time += chrono::hours{*hours} + chrono::minutes{*minutes};
    if (clock.size() == 5) {
        return time;
    }
    const auto seconds = digitsAt(clock, 6, 2);
    // clock is longer than 5 here, so clock[5] exists; seconds stop at 59, so a leap second "60"
    // is refused.
    if (clock[5] != ':' || !seconds || *seconds > 59) {
        return std::nullopt;
    }
    time += chrono::seconds{*seconds};
    if (clock.size() == 8) {
        return time;
    }
    const std::string_view fraction = clock.substr(8);
    if (fraction.size() < 2 || fraction.size() > 4 || fraction.front() != '.') {
        return std::nullopt;
    }
    const auto digits = digitsAt(fraction, 1, fraction.size() - 1);
    if (!digits) {
        return std::nullopt;
    }
    // Each digit short of three multiplies by ten: ".5" gives 500 ms, ".56" gives 560, ".560"
    // stays 560.
    int milliseconds = *digits;
    for (std::size_t scale = fraction.size() - 1; scale < 3; ++scale) {
        milliseconds *= 10;
    }
    return time + chrono::milliseconds{milliseconds};
}

std::string_view utcTimeOfDayPart(std::string_view timestamp) {
    // A text of 11 or fewer characters holds no time of day; a longer one that ends early is cut
    // where it ends, since substr clamps the length: "2026-11-21 10:12" gives "10:12".
    if (timestamp.size() <= UtcTimeOfDayOffset) {
        return {};
    }
    return timestamp.substr(UtcTimeOfDayOffset, UtcTimeOfDayLength);
}

} // namespace vantorel::core
