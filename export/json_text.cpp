// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_text.h"

#include "core/reading_report.h"
#include "core/telemetry_record.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vantorel::exports {
namespace {

// True when the text is a run of well-formed UTF-8 sequences; an empty text passes.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
        // 4, anything else 0; e.g. 0xC3 >> 5 is 0x06, so C3 A9 is one two-byte character.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x06 ? 2
                                   : (lead >> 4) == 0x0E ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // Also fails a sequence that runs past the end, the leads 0xC0 and 0xC1, which only spell
        // one-byte characters, and leads above 0xF4, which start code points beyond U+10FFFF.
        if (length == 0 || i + length > text.size() || (length == 2 && lead < 0xC2) ||
            (length == 4 && lead > 0xF4)) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            // Each continuation byte must be 10xxxxxx.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

void appendInteger(std::string& out, int value) {
    // Sixteen characters hold any 32-bit int: "-2147483648" has eleven.
    std::array<char, 16> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), result.ptr);
}

} // namespace

void appendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Without a format or precision, to_chars gives the shortest round-trip text, and 32
    // characters hold the longest one of a double.
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), result.ptr);
}

void appendJsonString(std::string& out, std::string_view latin1) {
    static constexpr std::string_view Hex = "0123456789abcdef";
    out += '"';
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            switch (byte) {
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += Hex[byte >> 4];
                out += Hex[byte & 0x0F];
            }
        } else if (byte < 0x80) {
            out += c;
        } else {
            // A Latin-1 byte is its own code point, so 0x80..0xFF become two UTF-8 bytes: 0xE9
            // gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    out += '"';
}

void appendJsonLine(std::string& out, core::ChannelGroup group, int slot,
                    const core::TelemetryRecord& record) {
    using core::ChannelCatalogue;
    out += "{\"kind\":";
    appendJsonString(out, ChannelCatalogue::groupName(group));
    out += ",\"slot\":";
    appendInteger(out, slot);
    out += ",\"timestamp\":";
    appendJsonString(out, record.timestamp.view());
    out += ",\"channels\":[";
    // record.values is indexed by channel number and must hold an entry for every channel up to
    // last.
    const int first = ChannelCatalogue::firstChannel(group);
    const int last = ChannelCatalogue::lastChannel(group);
    for (int channel = first; channel <= last; ++channel) {
        // Each channel but the first is preceded by a comma, so the array has no trailing comma.
        if (channel != first) {
            out += ',';
        }
        out += "{\"number\":";
        appendInteger(out, channel);
        out += ",\"caption\":";
        appendJsonString(out, ChannelCatalogue::caption(channel));
        out += ",\"unit\":";
        appendJsonString(out, ChannelCatalogue::unit(channel));
        out += ",\"value\":";
        appendJsonNumber(out, record.values[static_cast<std::size_t>(channel)]);
        out += '}';
    }
    out += "]}\n";
}

void appendJsonName(std::string& out, std::string_view name) {
    // A name that fails the check is read as Latin-1, so the output is UTF-8 either way.
    if (!isUtf8(name)) {
        appendJsonString(out, name);
        return;
    }
    static constexpr std::string_view Hex = "0123456789abcdef";
    out += '"';
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendReadingReportMembers(std::string& out, const core::ReadingReport& report) {
    using core::ReadingReport;
    // Pointers to members pair each key with its count, so one loop writes all nine in this order.
    static constexpr std::array<std::pair<std::string_view, std::int64_t ReadingReport::*>, 9>
        Counts{{{"bytes", &ReadingReport::bytes},
                {"frames", &ReadingReport::frames},
                {"bytesOutsideFrames", &ReadingReport::bytesOutsideFrames},
                {"badEscapes", &ReadingReport::badEscapes},
                {"framesCutOff", &ReadingReport::framesCutOff},
                {"framesTooLong", &ReadingReport::framesTooLong},
                {"emptyFrames", &ReadingReport::emptyFrames},
                {"unknownPacketTypes", &ReadingReport::unknownPacketTypes},
                {"droppedAtCapacity", &ReadingReport::droppedAtCapacity}}};
    // looksLikeKissLog comes first without a comma, so each count after it starts with one.
    out += "\"looksLikeKissLog\":";
    out += report.looksLikeKissLog() ? "true" : "false";
    for (const auto& [key, count] : Counts) {
        out += ",\"";
        out += key;
        out += "\":";
        out += std::to_string(report.*count);
    }
}

} // namespace vantorel::exports
