// SPDX-License-Identifier: GPL-3.0-or-later
// The reading report of one file as one JSON object on one line, for scripts:
//
//   {"file":"pass.kss","looksLikeKissLog":true,"bytes":6000,"frames":100,
//    "bytesOutsideFrames":3,"badEscapes":0,"framesCutOff":1,"framesTooLong":0,
//    "emptyFrames":0,"unknownPacketTypes":0,"droppedAtCapacity":0}
//
// file is the name as given on the command line ("-" for standard input); a
// name that is not UTF-8 is read as Latin-1.
#pragma once

#include "core/reading_report.h"

#include <string>
#include <string_view>

namespace vantorel::decoder {

// Appends the object and its line feed.
void appendReportJson(std::string& out, std::string_view file, const core::ReadingReport& report);

} // namespace vantorel::decoder
