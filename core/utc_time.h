// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of a time that the program writes or reads, in UTC and nowhere
// else: the station timestamp of a KISS log, the compact stamp in a file name,
// and ISO 8601 as SiDS and the archive's command line speak it.
//
//   station timestamp   2026-11-21 10:12:42 UTC
//   compact stamp       20261121-101242
//   ISO 8601            2026-11-21T10:12:42.560Z
//
// Times are counted on the civil calendar alone; no time zone or locale is
// ever consulted, so a text means the same on every machine.
//
// A station timestamp in a log is the station's own text, and only a text of
// the exact form above is a time to the program. The places of its parts are
// declared here so that whoever cuts a date or a time of day out of such a
// text cuts it the same way.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::core {

using UtcSeconds = std::chrono::sys_seconds;
using UtcMilliseconds = std::chrono::sys_time<std::chrono::milliseconds>;

// The parts of "2026-11-21 10:12:42 UTC".
inline constexpr std::size_t UtcDateLength = 10;        // "2026-11-21"
inline constexpr std::size_t UtcTimeOfDayOffset = 11;   // after the date and a blank
inline constexpr std::size_t UtcTimeOfDayLength = 8;    // "10:12:42"
inline constexpr std::size_t UtcDateAndTimeLength = 19; // "2026-11-21 10:12:42"
inline constexpr std::string_view UtcSuffix = " UTC";

// "2026-11-21 10:12:42 UTC"; the part of a second is dropped.
std::string utcTimestampText(std::chrono::system_clock::time_point time);
std::string utcTimestampText(UtcMilliseconds time);
// "10:12:42 UTC".
std::string utcTimeOfDayText(UtcMilliseconds time);
// "10:12:42 UTC, 4 s ago": the time of day of a record and how long before
// now it was, in whole seconds below a minute, then in whole minutes, hours
// and days ("3 min ago", "2 h ago", "5 d ago"). A time after now (a station
// clock ahead of ours) reads "in 4 s".
std::string utcTimeAndAgeText(UtcSeconds time, std::chrono::system_clock::time_point now);
// "20261121-101242".
std::string utcCompactText(std::chrono::system_clock::time_point time);
// "2026-11-21T10:12:42.560Z".
std::string utcIsoText(UtcMilliseconds time);

// The time of a station timestamp of exactly the form "YYYY-MM-DD HH:MM:SS
// UTC" (a valid date, hours 00-23, minutes and seconds 00-59); nothing for any
// other text.
std::optional<UtcSeconds> parseUtcTimestamp(std::string_view text);

// An ISO 8601 time in UTC: "2026-11-21", "2026-11-21T10:12", "2026-11-21T10:12:42",
// with a fraction of a second of up to three digits, a "T" or a blank between
// date and time, and an optional trailing "Z". A date alone is its midnight.
// Nothing for any other text, an offset other than Z among them.
std::optional<UtcMilliseconds> parseUtcIso(std::string_view text);

// The time of day of a station timestamp text as the text has it
// ("10:12:42"), cut at the fixed places above; empty when the text is too
// short to hold one. The text need not be a valid time.
std::string_view utcTimeOfDayPart(std::string_view timestamp);

} // namespace vantorel::core
