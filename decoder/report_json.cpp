// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_json.h"

#include "json_lines_writer.h"

#include <array>
#include <utility>

namespace vantorel::decoder {
namespace {

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x06 ? 2
                                   : (lead >> 4) == 0x0E ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size() || (length == 2 && lead < 0xC2) ||
            (length == 4 && lead > 0xF4)) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

void appendFileName(std::string& out, std::string_view name) {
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

} // namespace

void appendReportJson(std::string& out, std::string_view file, const core::ReadingReport& report) {
    using core::ReadingReport;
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
    out += "{\"file\":";
    appendFileName(out, file);
    out += ",\"looksLikeKissLog\":";
    out += report.looksLikeKissLog() ? "true" : "false";
    for (const auto& [key, count] : Counts) {
        out += ",\"";
        out += key;
        out += "\":";
        out += std::to_string(report.*count);
    }
    out += "}\n";
}

} // namespace vantorel::decoder
