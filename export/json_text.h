// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON texts of the program's data, shared by every JSON it writes: the
// decoder's records and reading reports, the archive's passes and trends.
//
// A record is one object on one line:
//
//   {"kind":"EPS","slot":1,"timestamp":"2015-07-13 12:34:56 UTC","channels":[
//    {"number":0,"caption":"BC1 Voltage","unit":"V","value":4.123},...]}
//
// kind is "EPS", "Radio" or "Status"; channels lists every channel of the
// record's group (EPS 0..20, Radio 21..29, Status 30..31). Values are the
// shortest text that reads back to the same double.
#pragma once

#include "core/channel_catalogue.h"

#include <string>
#include <string_view>

namespace vantorel::core {
struct ReadingReport;
struct TelemetryRecord;
} // namespace vantorel::core

namespace vantorel::exports {

// Appends text as a JSON string, quotes included: Latin-1 bytes (a station
// timestamp's) become UTF-8, quote, backslash and control characters are escaped.
void appendJsonString(std::string& out, std::string_view latin1);

// The same for a name (a file, a station): UTF-8 as it is, and a name that is
// not UTF-8 read as Latin-1.
void appendJsonName(std::string& out, std::string_view name);

// The shortest text that reads back to the same double; null for NaN and
// infinity, which JSON has no words for.
void appendJsonNumber(std::string& out, double value);

// Appends one record object and its line feed.
void appendJsonLine(std::string& out, core::ChannelGroup group, int slot,
                    const core::TelemetryRecord& record);

// The counts of a reading report as members of an object, without braces:
// "looksLikeKissLog":true,"bytes":6000,"frames":100,"bytesOutsideFrames":3,...
void appendReadingReportMembers(std::string& out, const core::ReadingReport& report);

} // namespace vantorel::exports
