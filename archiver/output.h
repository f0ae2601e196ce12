// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output of vantorel-archive in its three forms: a table for people
// (columns padded to their widest cell), CSV in the program's file style (";"
// after every field, CR LF after every line, "." as decimal separator; a field
// holding ";", a quote or a line break is quoted), or JSON Lines.
#pragma once

#include "command_line.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::archiver {

// Buffered standard output; a failed write (a full disk, a closed pipe) is
// kept and told by finish().
class Output final {
public:
    Output() = default;
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    Output(Output&&) = delete;
    Output& operator=(Output&&) = delete;

    void write(std::string_view text);
    // Writes what is buffered; false when anything could not be written.
    bool finish();

private:
    void flushBuffer();

    std::string m_buffer;
    bool m_failed = false;
};

enum class Align { Left, Right };

struct Column {
    std::string heading;
    Align align = Align::Left;
};

// Rows gathered and written once every width is known.
class TextTable final {
public:
    explicit TextTable(std::vector<Column> columns)
        : m_columns(std::move(columns)) {}

    void addRow(std::vector<std::string> cells) { m_rows.push_back(std::move(cells)); }
    // Headings, a rule, the rows.
    std::string text() const;

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<std::string>> m_rows;
};

// One CSV field and its ";".
void appendCsvField(std::string& out, std::string_view field);
inline constexpr std::string_view CsvLineEnd = "\r\n";

// Whole numbers with a thin grouping for tables: 1,000,000.
std::string groupedNumber(std::int64_t value);
// A value for a table: at most four decimals.
std::string tableDecimal(double value);

} // namespace vantorel::archiver
