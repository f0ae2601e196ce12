// SPDX-License-Identifier: GPL-3.0-or-later
// The archive a command works on: --archive, else VANTOREL_ARCHIVE, else the
// default SQLite file. A password in --archive is refused: the command line
// is seen by every user of the machine (ps, the shell's history).
#pragma once

#include "archive/archive.h"
#include "command_line.h"

#include <memory>
#include <optional>
#include <string>

namespace vantorel::archiver {

// The location named, or nothing with error set (a usage error).
std::optional<archive::ArchiveLocation> archiveLocation(const ArchiverOptions& options,
                                                        std::string& error);

// Opens it as access asks; nullptr after telling why on standard error.
std::unique_ptr<archive::Archive> openArchive(const archive::ArchiveLocation& location,
                                              archive::Archive::Access access);

} // namespace vantorel::archiver
