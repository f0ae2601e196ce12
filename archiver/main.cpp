// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-archive: the mission archive on the command line. Imports KISS
// logs into the archive (a SQLite file or a PostgreSQL server) and answers
// from it: the passes, a channel's trend over any range, the records of a
// range as vantorel-decode writes them, a KISS log of a range, and what the
// archive holds. Shares frames with SiDS servers, and is one for a team.
//
// Exit status: 0 when everything was done, 1 when a file or the archive
// failed (the other files are still done), 2 on a usage error.
#include "archive_argument.h"
#include "command_line.h"
#include "commands.h"
#include "export/temporary_files.h"
#include "messages.h"
#include "output.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vantorel::archiver;

int usageError(std::string_view message) {
    writeError(message);
    std::fputs(std::string(usageText()).c_str(), stderr);
    return UsageError;
}

} // namespace

int main(int argc, char** argv) {
    // Interrupted, the program leaves no half-written export behind; past a
    // file size limit a write fails and is reported like a full disk.
    vantorel::exports::TemporaryFiles::removeOnSignals();
    std::signal(SIGXFSZ, SIG_IGN);

    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto now =
        std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const CommandLine commandLine = parseCommandLine(arguments, now);
    Output out;
    switch (commandLine.command) {
    case Command::Help:
        out.write(helpText());
        return out.finish() ? Success : Failure;
    case Command::Version:
        out.write(std::string(ProgramName) + " " + VANTOREL_VERSION + "\n");
        return out.finish() ? Success : Failure;
    case Command::UsageError:
        return usageError(commandLine.errorString);
    default:
        break;
    }

    const ArchiverOptions& options = commandLine.options;
    std::string error;
    const auto location = archiveLocation(options, error);
    if (!location) {
        return usageError(error);
    }
    int status = Failure;
    switch (commandLine.command) {
    case Command::Import:
        status = runImport(options, *location, out);
        break;
    case Command::Passes:
        status = runPasses(options, *location, out);
        break;
    case Command::Trend:
        status = runTrend(options, *location, out);
        break;
    case Command::Records:
        status = runRecords(options, *location, out);
        break;
    case Command::ExportKss:
        status = runExportKss(options, *location, out);
        break;
    case Command::Stats:
        status = runStats(options, *location, out);
        break;
    case Command::SidsSend:
        status = runSidsSend(options, *location, out);
        break;
    case Command::ServeSids:
        status = runServeSids(options, *location, out);
        break;
    case Command::Check:
        status = runCheck(options, *location, out);
        break;
    default:
        break;
    }
    if (!out.finish()) {
        writeError("cannot write to standard output");
        status = Failure;
    }
    return status;
}
