// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include "core/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantorel::archiver {
namespace {

// 64 KiB: write() flushes once the buffer reaches this size, so a long output is not held in
// memory whole.
constexpr std::size_t BufferLimit = std::size_t{1} << 16;

// Width on a terminal: UTF-8 continuation bytes take no column.
std::size_t displayWidth(std::string_view text) {
    // Counts every byte that is not of the form 10xxxxxx, which is one per UTF-8 character. For
    // example, the three-byte en dash "–" counts as 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

// A failure found while flushing here is not reported anywhere, so callers are expected to call
// finish() first.
Output::~Output() {
    flushBuffer();
}

void Output::write(std::string_view text) {
    m_buffer += text;
    if (m_buffer.size() >= BufferLimit) {
        flushBuffer();
    }
}

// Once a write has failed, later buffers are dropped instead of written; the buffer is cleared
// either way.
void Output::flushBuffer() {
    if (!m_buffer.empty() && !m_failed &&
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) != m_buffer.size()) {
        m_failed = true;
    }
    m_buffer.clear();
}

bool Output::finish() {
    flushBuffer();
    // fflush pushes out stdio's own buffer, where a full disk or closed pipe may show up only now.
    // ferror catches errors left by earlier writes.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        m_failed = true;
    }
    return !m_failed;
}

// Each column is as wide as its widest heading or cell by displayWidth. Cells beyond the column
// count are ignored, and missing cells print as empty.
std::string TextTable::text() const {
    std::vector<std::size_t> widths;
    for (const Column& column : m_columns) {
        widths.push_back(displayWidth(column.heading));
    }
    for (const auto& row : m_rows) {
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], displayWidth(row[i]));
        }
    }
    std::string out;
    const auto appendRow = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            const std::string& cell = i < cells.size() ? cells[i] : std::string();
            // Never negative: widths[i] was already raised to at least this cell's width (the rule
            // is built with exactly widths[i] dashes).
            const std::string padding(widths[i] - displayWidth(cell), ' ');
            if (i > 0) {
                line += "  ";
            }
            if (m_columns[i].align == Align::Right) {
                line += padding + cell;
            } else {
                line += cell;
                // The last column gets no padding when left-aligned, so lines carry no trailing
                // spaces.
                if (i + 1 < m_columns.size()) {
                    line += padding;
                }
            }
        }
        out += line;
        out += '\n';
    };
    std::vector<std::string> headings;
    std::vector<std::string> rule;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        headings.push_back(m_columns[i].heading);
        rule.emplace_back(widths[i], '-');
    }
    appendRow(headings);
    appendRow(rule);
    for (const auto& row : m_rows) {
        appendRow(row);
    }
    return out;
}

void appendCsvField(std::string& out, std::string_view field) {
    // A plain field goes out as it is. Otherwise it is quoted with inner quotes doubled: a"b;
    // becomes "a""b;" followed by the separator. The ";" follows every field, the last one
    // included.
    if (field.find_first_of(";\"\r\n") == std::string_view::npos) {
        out += field;
    } else {
        out += '"';
        for (const char c : field) {
            out += c;
            if (c == '"') {
                out += '"';
            }
        }
        out += '"';
    }
    out += ';';
}

// Groups the digits of the magnitude from the right and restores the sign after: 1234567 gives
// 1,234,567 and -1000 gives -1,000.
std::string groupedNumber(std::int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return value < 0 ? "-" + text : text;
}

// Rounds to four decimals before formatting: 3.14159 becomes 3.1416.
std::string tableDecimal(double value) {
    return core::plainDecimalText(std::round(value * 1e4) / 1e4);
}

} // namespace vantorel::archiver
