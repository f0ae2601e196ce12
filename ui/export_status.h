// What the export commands share: the output path derived from the last file
// read, and the status line text that reports how the write went.
#pragma once

#include "export/atomic_file.h"

#include <QString>

#include <string>
#include <string_view>

namespace vantorel::ui {

// The status line's text when no file has been read yet.
QString noInputFileText();

// currentFile with extension (".csv", ".tlm") in place of the file name's
// extension, in the file system's encoding.
std::string exportPathFor(const QString& currentFile, std::string_view extension);

// "<path> has been written", or "<path> could not be written: <reason>".
QString exportStatusText(const std::string& path, const exports::WriteResult& result);

} // namespace vantorel::ui
