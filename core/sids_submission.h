// SPDX-License-Identifier: GPL-3.0-or-later
// One frame as stations share it with the SiDS convention (Simple Downlink
// Share Convention): an HTTP POST of application/x-www-form-urlencoded fields
// to a telemetry server, as SatNOGS DB and gr-satellites speak it.
//
//   noradID    the spacecraft's NORAD catalogue number
//   source     the receiving station's callsign
//   timestamp  the reception time, 2026-11-21T10:12:42.560Z
//   frame      the bytes as received over the air, without KISS framing or
//              the command byte, in upper-case hex
//   locator    always "longLat"
//   longitude  8.95564E (W for west)
//   latitude   49.73145N (S for south)
//   version    the sending program's version
//   azimuth, elevation, fDown (Hz)   optional, sent when known
//
// gr-satellites puts the same fields in the query string and in the body, so
// a receiver takes each field from either.
#pragma once

#include "station_position.h"
#include "utc_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::core {

struct SidsSubmission {
    std::int64_t noradId = 0;
    std::string source;
    UtcMilliseconds time{};
    // Without the KISS command byte.
    std::vector<std::uint8_t> frame;
    StationPosition position;
    std::string version;
    std::optional<double> azimuth;
    std::optional<double> elevation;
    std::optional<double> downlinkHz;
};

// A NORAD catalogue number as given (a positive whole number, nothing
// around it); nothing when the text is none.
std::optional<std::int64_t> parseNoradId(std::string_view text);

// The request body: every field form-urlencoded, in the order above.
std::string sidsFormText(const SidsSubmission& submission);

// A submission from a request's query string (without the "?") and body;
// a field in the body wins over the same field in the query. Frame hex may
// hold blanks and either case. False with error, one line naming the first
// field that is missing or invalid ("frame is not hex").
bool parseSidsSubmission(std::string_view query, std::string_view body, SidsSubmission& submission,
                         std::string& error);

// A form field's name or value: letters, digits and "-._*" as they are, a
// blank as "+", every other byte as "%XX" ("QZ9GS/P" -> "QZ9GS%2FP").
std::string formEncoded(std::string_view text);
// The reverse; nothing when a "%" is not followed by two hex digits.
std::optional<std::string> formDecoded(std::string_view text);

} // namespace vantorel::core
