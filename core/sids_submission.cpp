// SPDX-License-Identifier: GPL-3.0-or-later
#include "sids_submission.h"

#include "number_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vantorel::core {
namespace {

// Upper case, used both for the %XX escapes and for the frame's hex.
constexpr std::string_view HexDigits = "0123456789ABCDEF";

// -1 marks a non-hex character; both cases are accepted, so parseHex and formDecoded read "0a" and
// "0A" alike.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Only the value is encoded; the name goes in as it is, which holds for the plain names
// sidsFormText passes.
void addField(std::string& form, std::string_view name, std::string_view value) {
    if (!form.empty()) {
        form += '&';
    }
    form += name;
    form += '=';
    form += formEncoded(value);
}

// "49.73145N": the hemisphere's letter instead of a sign.
std::string hemisphereText(double degrees, char positive, char negative) {
    // signbit rather than < 0, so -0.0 takes the negative letter; only the magnitude goes to
    // degreesText.
    return degreesText(std::fabs(degrees)) + (std::signbit(degrees) ? negative : positive);
}

// The fields of a form, decoded; nothing when one cannot be.
using Fields = std::vector<std::pair<std::string, std::string>>;

// Empty pairs are skipped ("a=1&&b=2" gives two fields), a pair without '=' gets an empty value,
// and duplicates are kept in order. One undecodable name or value fails the whole form; fields is
// appended to, never cleared.
bool splitForm(std::string_view form, Fields& fields) {
    while (!form.empty()) {
        const std::size_t amp = form.find('&');
        const std::string_view pair = form.substr(0, amp);
        form = amp == std::string_view::npos ? std::string_view() : form.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        auto name = formDecoded(pair.substr(0, equals));
        auto value = formDecoded(equals == std::string_view::npos ? std::string_view()
                                                                  : pair.substr(equals + 1));
        if (!name || !value) {
            return false;
        }
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return true;
}

// The first field of that name wins, so of duplicates the earliest counts.
const std::string* findField(const Fields& fields, std::string_view name) {
    for (const auto& [fieldName, value] : fields) {
        if (fieldName == name) {
            return &value;
        }
    }
    return nullptr;
}

// Only spaces are trimmed; a tab or line break stays and makes a number fail.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// A coordinate with its hemisphere's letter ("8.95564E") or a sign ("-8.9").
std::optional<double> parseCoordinate(std::string_view text, char positive, char negative,
                                      double limit) {
    text = trimmed(text);
    double sign = 1.0;
    if (!text.empty()) {
        // Clearing bit 0x20 turns a lowercase letter into uppercase, so "8.9e" reads as east. With
        // a letter, a sign as well is refused ("-8.9W"), since both would give the direction.
        const char last = static_cast<char>(text.back() & ~0x20);
        if (last == positive || last == negative) {
            sign = last == negative ? -1.0 : 1.0;
            text.remove_suffix(1);
            if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
                return std::nullopt;
            }
        }
    }
    const auto degrees = parseDegrees(text);
    // The limit bounds the magnitude, so "181E" and "-181" both fail for a longitude.
    if (!degrees || std::fabs(*degrees) > limit) {
        return std::nullopt;
    }
    return sign * *degrees;
}

std::optional<double> parseNumber(std::string_view text) {
    text = trimmed(text);
    double value = 0.0;
    // The whole trimmed text must be consumed, so "12abc" fails; from_chars takes no leading '+',
    // and an out-of-range value fails too.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value from_chars reads as "inf" or "nan" is refused by the isfinite check.
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Whitespace may stand anywhere, even between the two digits of a byte ("0 A" gives 0x0A). An odd
// count of digits fails; text with none gives an empty vector.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        const int value = hexValue(c);
        if (value < 0) {
            return std::nullopt;
        }
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

// Letters, digits and "-._*" stay, a space becomes '+', and every other byte, each byte of a
// multibyte character included, becomes %XX: "a/b" gives "a%2Fb".
std::string formEncoded(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '*') {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += HexDigits[byte >> 4];
            encoded += HexDigits[byte & 0xF];
        }
    }
    return encoded;
}

// '+' always becomes a space, so a literal plus must come as %2B. A '%' needs two hex digits after
// it: "%4" at the end or "%G1" fails the whole text.
std::optional<std::string> formDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c != '%') {
            decoded += c;
        } else {
            // Each index is checked against the size first, so a '%' near the end reads no byte
            // past the text.
            const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            decoded += static_cast<char>(high << 4 | low);
            i += 2;
        }
    }
    return decoded;
}

// No trimming here: the caller trims. A leading '+' or space, 0, a negative number or one beyond
// int64 all fail.
std::optional<std::int64_t> parseNoradId(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// The frame becomes two uppercase hex digits per byte with no separators; the three optional
// numbers appear only when set, written with '.' as the separator.
std::string sidsFormText(const SidsSubmission& submission) {
    std::string frameHex;
    frameHex.reserve(submission.frame.size() * 2);
    for (const std::uint8_t byte : submission.frame) {
        frameHex += HexDigits[byte >> 4];
        frameHex += HexDigits[byte & 0xF];
    }
    std::string form;
    addField(form, "noradID", std::to_string(submission.noradId));
    addField(form, "source", submission.source);
    addField(form, "timestamp", utcIsoText(submission.time));
    addField(form, "frame", frameHex);
    addField(form, "locator", "longLat");
    addField(form, "longitude", hemisphereText(submission.position.longitude, 'E', 'W'));
    addField(form, "latitude", hemisphereText(submission.position.latitude, 'N', 'S'));
    addField(form, "version", submission.version);
    if (submission.azimuth) {
        addField(form, "azimuth", plainDecimalText(*submission.azimuth));
    }
    if (submission.elevation) {
        addField(form, "elevation", plainDecimalText(*submission.elevation));
    }
    if (submission.downlinkHz) {
        addField(form, "fDown", plainDecimalText(*submission.downlinkHz));
    }
    return form;
}

// Both forms are decoded before any field is checked, so a bad query fails even when the body
// holds every field. A name found in both takes the body's value. Fields are checked in a fixed
// order and the first failure sets error.
bool parseSidsSubmission(std::string_view query, std::string_view body, SidsSubmission& submission,
                         std::string& error) {
    Fields bodyFields;
    Fields queryFields;
    if (!splitForm(body, bodyFields)) {
        error = "the body is not form-urlencoded";
        return false;
    }
    if (!splitForm(query, queryFields)) {
        error = "the query string is not form-urlencoded";
        return false;
    }
    const auto field = [&](std::string_view name) {
        const std::string* value = findField(bodyFields, name);
        return value != nullptr ? value : findField(queryFields, name);
    };
    const auto missing = [&](std::string_view name) {
        error = std::string(name) + " is missing";
        return false;
    };
    const auto invalid = [&](std::string_view name, std::string_view why) {
        error = std::string(name) + " " + std::string(why);
        return false;
    };

    // Everything goes into parsed first, so a failure leaves submission as it was.
    SidsSubmission parsed;
    const std::string* norad = field("noradID");
    if (norad == nullptr) {
        return missing("noradID");
    }
    // noradID is trimmed before parsing; source below is only checked for being blank after
    // trimming but is stored untrimmed.
    const std::optional<std::int64_t> noradId = parseNoradId(trimmed(*norad));
    if (!noradId) {
        return invalid("noradID", "is not a positive integer");
    }
    parsed.noradId = *noradId;

    const std::string* source = field("source");
    if (source == nullptr) {
        return missing("source");
    }
    if (trimmed(*source).empty()) {
        return invalid("source", "is empty");
    }
    parsed.source = *source;

    const std::string* timestamp = field("timestamp");
    if (timestamp == nullptr) {
        return missing("timestamp");
    }
    const auto time = parseUtcIso(trimmed(*timestamp));
    if (!time) {
        return invalid("timestamp", "is not an ISO 8601 time in UTC");
    }
    parsed.time = *time;

    const std::string* frame = field("frame");
    if (frame == nullptr) {
        return missing("frame");
    }
    // The frame is not trimmed: parseHex skips whitespace itself.
    auto bytes = parseHex(*frame);
    if (!bytes) {
        return invalid("frame", "is not hex");
    }
    if (bytes->empty()) {
        return invalid("frame", "is empty");
    }
    parsed.frame = std::move(*bytes);

    const std::string* locator = field("locator");
    // locator may be absent, but when present it must be exactly "longLat", untrimmed and
    // case-sensitive.
    if (locator != nullptr && *locator != "longLat") {
        return invalid("locator", "is not longLat");
    }
    const std::string* longitude = field("longitude");
    if (longitude == nullptr) {
        return missing("longitude");
    }
    const auto longitudeValue = parseCoordinate(*longitude, 'E', 'W', 180.0);
    if (!longitudeValue) {
        return invalid("longitude", "is not a longitude (-180 to 180, or up to 180E or 180W)");
    }
    const std::string* latitude = field("latitude");
    if (latitude == nullptr) {
        return missing("latitude");
    }
    const auto latitudeValue = parseCoordinate(*latitude, 'N', 'S', 90.0);
    if (!latitudeValue) {
        return invalid("latitude", "is not a latitude (-90 to 90, or up to 90N or 90S)");
    }
    parsed.position = {*latitudeValue, *longitudeValue};

    // An absent version leaves the default of SidsSubmission as it is.
    if (const std::string* version = field("version")) {
        parsed.version = *version;
    }
    struct Optional {
        std::string_view name;
        std::optional<double> SidsSubmission::*member;
    };
    for (const Optional& optional : {Optional{"azimuth", &SidsSubmission::azimuth},
                                     Optional{"elevation", &SidsSubmission::elevation},
                                     Optional{"fDown", &SidsSubmission::downlinkHz}}) {
        const std::string* text = field(optional.name);
        // An absent or blank optional number leaves its member empty; only a present, unreadable
        // one fails.
        if (text == nullptr || trimmed(*text).empty()) {
            continue;
        }
        const auto value = parseNumber(*text);
        if (!value) {
            return invalid(optional.name, "is not a number");
        }
        parsed.*optional.member = *value;
    }
    // The only write to submission, reached once every check has passed.
    submission = std::move(parsed);
    return true;
}

} // namespace vantorel::core
