// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of vantorel-archive, one file each. Each writes its results to
// out in the format the options ask for and its failures to standard error,
// and returns the exit status: 0 when everything was done, 1 when a file or
// the archive failed.
#pragma once

#include "archive/archive_location.h"
#include "command_line.h"
#include "output.h"

namespace vantorel::archiver {

enum ExitStatus { Success = 0, Failure = 1, UsageError = 2 };

int runImport(const ArchiverOptions& options, const archive::ArchiveLocation& location,
              Output& out);
int runPasses(const ArchiverOptions& options, const archive::ArchiveLocation& location,
              Output& out);
int runTrend(const ArchiverOptions& options, const archive::ArchiveLocation& location, Output& out);
int runRecords(const ArchiverOptions& options, const archive::ArchiveLocation& location,
               Output& out);
int runExportKss(const ArchiverOptions& options, const archive::ArchiveLocation& location,
                 Output& out);
int runStats(const ArchiverOptions& options, const archive::ArchiveLocation& location, Output& out);
int runServeSids(const ArchiverOptions& options, const archive::ArchiveLocation& location,
                 Output& out);
// In the sender's library (it needs Qt Network).
int runSidsSend(const ArchiverOptions& options, const archive::ArchiveLocation& location,
                Output& out);
int runCheck(const ArchiverOptions& options, const archive::ArchiveLocation& location, Output& out);

} // namespace vantorel::archiver
