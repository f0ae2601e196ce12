// SPDX-License-Identifier: GPL-3.0-or-later
// Where a receiving station stands: a latitude and a longitude in decimal
// degrees (north and east positive), given as such ("49.73145,8.95564") or as
// a Maidenhead locator ("JN49gr", the grid square amateur stations name).
//
// A locator names a square, not a point: its position is the square's centre,
// which is as close as the locator itself tells.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantorel::core {

struct StationPosition {
    double latitude = 0.0;  // -90 .. 90
    double longitude = 0.0; // -180 .. 180

    friend bool operator==(const StationPosition&, const StationPosition&) = default;
};

// "LAT,LON" in decimal degrees, blanks allowed around either number; nothing
// when the text is no such pair or a number is out of its range.
std::optional<StationPosition> parseStationPosition(std::string_view text);

// Whether text is a Maidenhead locator of 2, 4, 6 or 8 characters (field
// letters A-R, square digits, subsquare letters A-X in either case, extended
// square digits).
bool isMaidenheadLocator(std::string_view text);

// The centre of the locator's square; nothing when it is no locator.
std::optional<StationPosition> positionOfLocator(std::string_view locator);

// "49.73145,8.95564": the form parseStationPosition reads, to five decimals
// (about a metre).
std::string stationPositionText(const StationPosition& position);

// One coordinate to five decimals, "8.95564", whatever the user's locale.
std::string degreesText(double degrees);
// A decimal number of degrees ("8.95564", "+8.9", "-0.5"), blanks allowed
// around it; no exponent, nothing when the text is no such number. The range
// is the caller's to check.
std::optional<double> parseDegrees(std::string_view text);

} // namespace vantorel::core
