// SPDX-License-Identifier: GPL-3.0-or-later
// The EPS table as a semicolon-separated file for spreadsheets.
//
// 8-bit text without byte-order mark, CR LF after every line. Every field is
// followed by ";", the last one too, and nothing is quoted. Line 1 is "utc;"
// and the captions of channels 0..20, each followed by ";"; then one line per
// EPS record 1..EpsCount: the record's timestamp (possibly empty) with its
// control characters as "?" (core/shown_text.h), so that a row stays one line,
// ";", and the values of channels 0..20 in the pattern "0.00", each followed by
// ";". With no EPS records the file is the header line alone.
#pragma once

#include "core/channel_catalogue.h"
#include "export/atomic_file.h"

#include <string>

namespace vantorel::core {
class TelemetryStore;
struct TelemetryRecord;
} // namespace vantorel::core

namespace vantorel::exports {

// The header line of a table of group's records: "utc;" and the captions of
// its channels, each followed by ";", and CR LF. The EPS table is the file
// below; the other kinds take the same shape.
void appendCsvHeader(std::string& out, core::ChannelGroup group);
// One record's line: its timestamp, ";", and its group's values in "0.00".
void appendCsvLine(std::string& out, core::ChannelGroup group, const core::TelemetryRecord& record,
                   char decimalSeparator);

// The whole file's bytes. decimalSeparator is the user's locale's in the
// window, "." in the headless decoder; the field separator is ";" always.
std::string csvText(const core::TelemetryStore& store, char decimalSeparator);

// Writes csvText to path, replacing an earlier file only once the new one is
// complete.
WriteResult writeCsv(const std::string& path, const core::TelemetryStore& store,
                     char decimalSeparator);

} // namespace vantorel::exports
