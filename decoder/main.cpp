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
#include "core/channel_catalogue.h"
#include "core/kiss_reader.h"
#include "core/reading_report.h"
#include "core/telemetry_store.h"
#include "decoder_listener.h"
#include "export/temporary_files.h"
#include "json_lines_writer.h"
#include "live_module.h"
#include "messages.h"
#include "output_conflict.h"
#include "output_stream.h"
#include "report_json.h"
#include "requested_output.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace vantorel;

enum ExitStatus { Success = 0, Failure = 1, UsageError = 2 };

using decoder::countsSummary;
using decoder::ProgramName;
using decoder::quoted;
using decoder::writeError;
using decoder::writeText;

void usageError(std::string_view message) {
    writeError(message);
    writeText(stderr, decoder::usageText());
}

int decode(const decoder::DecodeOptions& options) {
    decoder::OutputStream standardOutput;
    standardOutput.open();

    decoder::RequestedOutput csv(options.csvPath, standardOutput);
    decoder::RequestedOutput json(options.jsonPath, standardOutput);
    bool allWell = !csv.failed() && !json.failed();

    std::unique_ptr<decoder::JsonLinesWriter> jsonLines;
    if (json.stream() != nullptr) {
        jsonLines = std::make_unique<decoder::JsonLinesWriter>(*json.stream());
    }

    // One selection: the counts start at 0 once, and the reader carries the
    // timestamp from file to file.
    core::TelemetryStore store;
    store.resetCounts();
    decoder::DecoderListener listener(store, options.hexDump ? &standardOutput : nullptr,
                                      jsonLines.get());
    core::KissReader reader(store, listener);
    // The report of every reading, told after the counts.
    std::string reports;
    for (const std::string& file : options.files) {
        if (file.empty()) {
            writeError("cannot read '': No such file or directory");
            allWell = false;
            continue;
        }
        const bool standardInput = file == "-";
        const std::string name = standardInput ? "standard input" : file;
        if (!(standardInput ? reader.readKissStream(STDIN_FILENO) : reader.readKissFile(file))) {
            writeError("cannot read " + (standardInput ? name : quoted(file)) + ": " +
                       reader.errorString());
            allWell = false;
            continue;
        }
        if (options.report == decoder::ReportFormat::Json) {
            decoder::appendReportJson(reports, file, reader.report());
        } else if (const std::string summary = core::readingSummary(name, reader.report());
                   !summary.empty()) {
            reports += summary + '\n';
        }
    }

    allWell = decoder::finishOutputs(store, csv, json, standardOutput) && allWell;

    writeText(stderr, countsSummary(store) + reports);
    return allWell ? Success : Failure;
}

} // namespace

int main(int argc, char** argv) {
    // Interrupted, the program removes its unfinished outputs; past a file
    // size limit a write fails with "File too large" and is reported like a
    // full disk, instead of the signal ending the program without a word.
    exports::TemporaryFiles::removeOnSignals();
    std::signal(SIGXFSZ, SIG_IGN);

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
        if (options.recordPath &&
            (options.recordPath == options.csvPath || options.recordPath == options.jsonPath)) {
            usageError("--record names the same file as another output");
            return UsageError;
        }
        return decoder::runLiveSession(options, argc, argv);
    }
    return decode(options);
}
