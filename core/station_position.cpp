// SPDX-License-Identifier: GPL-3.0-or-later
#include "station_position.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace vantorel::core {
namespace {

// Strips only blanks and tabs from both ends; a newline or other whitespace stays in the text and
// makes the number fail to parse.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<double> parseDegrees(std::string_view text) {
    text = trimmed(text);
    // std::from_chars takes a leading "-" but not a "+", so one "+" is dropped here; "++8" still
    // fails.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0.0;
    // The fixed format refuses an exponent, so "1e2" stops after "1" and fails the end check
    // below.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The whole text must be read: "8.9x" stops at "x" and fails, as does an empty text. The
    // finiteness check turns away any infinity or NaN that from_chars yields.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

namespace {

// The pairs of a locator: letters A-R, digits, letters A-X, digits; each pair
// divides the square of the pair before it into this many parts, longitude
// first. Degrees of longitude per part; latitude's are half as many.
struct LocatorPair {
    char first;
    int parts;
    double longitudeDegrees;
};

// The four pair widths multiply out to the whole globe: 18 fields of 20 degrees make 360 degrees,
// and 10 squares of 2 degrees make one 20-degree field.
constexpr std::array<LocatorPair, 4> LocatorPairs{{
    {'A', 18, 20.0},
    {'0', 10, 2.0},
    {'A', 24, 2.0 / 24.0},
    {'0', 10, 2.0 / 240.0},
}};

// Letters are read in either case ('r' gives 17 and passes; 'S' gives 18 and fails); digits count
// from '0'.
std::optional<int> pairDigit(char c, const LocatorPair& pair) {
    const int value =
        pair.first == 'A' ? std::toupper(static_cast<unsigned char>(c)) - 'A' : c - '0';
    if (value < 0 || value >= pair.parts) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<StationPosition> parseStationPosition(std::string_view text) {
    // Everything after the first comma goes to the longitude, so "1,2,3" fails there.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto latitude = parseDegrees(text.substr(0, comma));
    const auto longitude = parseDegrees(text.substr(comma + 1));
    if (!latitude || !longitude || std::fabs(*latitude) > 90.0 || std::fabs(*longitude) > 180.0) {
        return std::nullopt;
    }
    return StationPosition{*latitude, *longitude};
}

// Defined through positionOfLocator, so the two functions always agree on what counts as a
// locator.
bool isMaidenheadLocator(std::string_view text) {
    return positionOfLocator(text).has_value();
}

std::optional<StationPosition> positionOfLocator(std::string_view locator) {
    // Only 2, 4, 6 or 8 characters can be a locator.
    if (locator.empty() || locator.size() % 2 != 0 || locator.size() > 2 * LocatorPairs.size()) {
        return std::nullopt;
    }
    // The walk starts at the south-west corner of the globe and moves north-east one pair at a
    // time.
    double longitude = -180.0;
    double latitude = -90.0;
    double longitudeSize = 360.0;
    for (std::size_t i = 0; i < locator.size() / 2; ++i) {
        const LocatorPair& pair = LocatorPairs[i];
        const auto east = pairDigit(locator[2 * i], pair);
        const auto north = pairDigit(locator[2 * i + 1], pair);
        if (!east || !north) {
            return std::nullopt;
        }
        // For "JN", J gives 9 * 20 and a longitude of 0, and N gives 13 * 10 and a latitude of 40.
        longitude += *east * pair.longitudeDegrees;
        latitude += *north * pair.longitudeDegrees / 2.0;
        longitudeSize = pair.longitudeDegrees;
    }
    // A square is half as tall as it is wide, so its centre lies a quarter of the last width north
    // and half of it east. For "JN49" the corner is 49, 8, and with a width of 2 the result is
    // 49.5, 9.
    return StationPosition{latitude + longitudeSize / 4.0, longitude + longitudeSize / 2.0};
}

std::string stationPositionText(const StationPosition& position) {
    return degreesText(position.latitude) + ',' + degreesText(position.longitude);
}

std::string degreesText(double degrees) {
    // to_chars, not printf: the user's locale must not turn the point into a comma.
    std::array<char, 64> text{};
    // Fixed notation with precision 5 rounds to five decimals, so 8.955644 becomes "8.95564". The
    // returned ptr marks the end of the written text.
    char* end =
        std::to_chars(text.data(), text.data() + text.size(), degrees, std::chars_format::fixed, 5)
            .ptr;
    return std::string(text.data(), end);
}

} // namespace vantorel::core
