// SPDX-License-Identifier: GPL-3.0-or-later
// What the export commands share: the output path derived from the last file
// read, and the status line report of how the write went.
#pragma once

#include "export/atomic_file.h"

#include <QString>

#include <string>
#include <string_view>

namespace vantorel::ui {

class StatusLine;

// The file named currentFileName with extension (".csv", ".tlm") in place of
// its own extension.
std::string exportPathFor(const std::string& currentFileName, std::string_view extension);

// "no input file", as a failure: nothing was written.
void showNoInputFile(StatusLine& statusLine);

// "<path> has been written", or "<path> could not be written: <reason>" as a
// failure.
void showExportResult(StatusLine& statusLine, const std::string& path,
                      const exports::WriteResult& result);

} // namespace vantorel::ui
