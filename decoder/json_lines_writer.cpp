// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_lines_writer.h"

#include "core/telemetry_record.h"
#include "output_stream.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vantorel::decoder {
namespace {

void appendNumber(std::string& out, double value) {
    // The decoder's formulas never give NaN or infinity, but JSON has no words
    // for them, so they would come out as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), result.ptr);
}

void appendInteger(std::string& out, int value) {
    std::array<char, 16> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), result.ptr);
}

} // namespace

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
    const int first = ChannelCatalogue::firstChannel(group);
    const int last = ChannelCatalogue::lastChannel(group);
    for (int channel = first; channel <= last; ++channel) {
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
        appendNumber(out, record.values[static_cast<std::size_t>(channel)]);
        out += '}';
    }
    out += "]}\n";
}

void JsonLinesWriter::writeRecord(core::ChannelGroup group, int slot,
                                  const core::TelemetryRecord& record) {
    m_line.clear();
    appendJsonLine(m_line, group, slot, record);
    m_output.write(m_line);
}

} // namespace vantorel::decoder
