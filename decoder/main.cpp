// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-decode: reads KISS logs with the window's decoding core and writes
// the hex dump, the EPS table as CSV and the stored records as JSON Lines. On
// standard error it tells the record counts and, for every file where the
// framing met anything, the reading report (--report json: every file's).
//
// With --kiss-tcp or --kiss-serial it receives live instead, records what it
// receives, and writes the hex dump and the JSON lines as frames arrive; the
// connection's state goes to standard error, and SIGINT or SIGTERM end the
// session cleanly. The live session is a module of its own, loaded only for
// it: reading files loads no Qt, so the program starts as fast as it did.
//
// Exit status: 0 when every file was read and every output written, 1 when a
// file could not be read or an output not written, 2 on a usage error.
#include "command_line.h"
#include "core/reading_report.h"
#include "decoder_run.h"
#include "export/temporary_files.h"
#include "live_module.h"
#include "messages.h"
#include "output_conflict.h"
#include "report_json.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace vantorel;

enum ExitStatus { Success = 0, Failure = 1, UsageError = 2 };

using decoder::ProgramName;
using decoder::quoted;
using decoder::writeError;
using decoder::writeText;

void usageError(std::string_view message) {
    writeError(message);
    writeText(stderr, decoder::usageText());
}

int decode(const decoder::DecodeOptions& options) {
    decoder::DecoderRun run(options, decoder::DecoderRun::Kind::Files);
    run.open();
    // One selection: the counts start at 0 once, and the reader carries the
    // timestamp from file to file.
    run.store().resetCounts();
    core::KissReader& reader = run.reader();
    // The report of every reading, told after the counts.
    std::string reports;
    for (const std::string& file : options.files) {
        if (run.listener().stopRequested()) {
            break;
        }
        if (file.empty()) {
            writeError("cannot read '': No such file or directory");
            run.noteFailure();
            continue;
        }
        const bool standardInput = file == "-";
        const std::string name = standardInput ? "standard input" : file;
        if (!(standardInput ? reader.readKissStream(STDIN_FILENO) : reader.readKissFile(file))) {
            writeError("cannot read " + (standardInput ? name : quoted(file)) + ": " +
                       reader.errorString());
            run.noteFailure();
            continue;
        }
        if (options.report == decoder::ReportFormat::Json) {
            decoder::appendReportJson(reports, file, reader.report());
        } else if (const std::string summary = core::readingSummary(name, reader.report());
                   !summary.empty()) {
            reports += summary + '\n';
        }
    }
    return run.finish(reports);
}

} // namespace

int main(int argc, char** argv) {
    // Interrupted, the program removes its unfinished outputs; past a file
    // size limit a write fails with "File too large" and is reported like a
    // full disk, instead of the signal ending the program without a word.
    exports::TemporaryFiles::removeOnSignals();
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader of standard output that goes away ends that output alone: the
    // write fails with EPIPE, and the other outputs and a live recording are
    // completed as ever.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const decoder::CommandLine commandLine = decoder::parseCommandLine(arguments);
    switch (commandLine.command) {
    case decoder::Command::Help:
        writeText(stdout, decoder::helpText());
        return std::fflush(stdout) == 0 ? Success : Failure;
    case decoder::Command::Version:
        writeText(stdout, std::string(ProgramName) + " " + VANTOREL_VERSION + "\n");
        return std::fflush(stdout) == 0 ? Success : Failure;
    case decoder::Command::UsageError:
        usageError(commandLine.errorString);
        return UsageError;
    case decoder::Command::Decode:
        break;
    }
    if (const std::string conflict = decoder::findOutputConflict(commandLine.options);
        !conflict.empty()) {
        usageError(conflict);
        return UsageError;
    }
    const decoder::DecodeOptions& options = commandLine.options;
    if (options.liveSource) {
        return decoder::runLiveSession(options, argc, argv);
    }
    return decode(options);
}
