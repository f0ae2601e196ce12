// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-decode: reads KISS logs with the window's decoding core and writes
// the hex dump, the EPS table as CSV and the stored records as JSON Lines. On
// standard error it tells the record counts and, for every file where the
// framing met anything, the reading report (--report json: every file's).
//
// Exit status: 0 when every file was read and every output written, 1 when a
// file could not be read or an output not written, 2 on a usage error.
#include "command_line.h"
#include "core/channel_catalogue.h"
#include "core/kiss_reader.h"
#include "core/reading_report.h"
#include "core/telemetry_store.h"
#include "decoder_listener.h"
#include "export/csv_writer.h"
#include "export/temporary_files.h"
#include "json_lines_writer.h"
#include "output_conflict.h"
#include "output_stream.h"
#include "report_json.h"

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

constexpr std::string_view ProgramName = "vantorel-decode";

void writeError(std::string_view message) {
    std::string line(ProgramName);
    line += ": ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void writeText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

std::string quoted(std::string_view path) {
    std::string text(1, '\'');
    text += path;
    text += '\'';
    return text;
}

// An output given on the command line: standard output, or a file opened
// before any log is read, so that an unwritable place is known at once.
class Output final {
public:
    Output(const std::optional<std::string>& path, decoder::OutputStream& standardOutput) {
        if (!path) {
            return;
        }
        if (*path == "-") {
            m_stream = &standardOutput;
            return;
        }
        m_file = std::make_unique<decoder::OutputStream>(*path);
        if (m_file->open()) {
            m_stream = m_file.get();
        } else {
            m_failed = true;
            writeError("cannot write " + quoted(*path) + ": " + m_file->errorString());
        }
    }

    decoder::OutputStream* stream() const { return m_stream; }
    bool failed() const { return m_failed; }

    // Makes a file final; standard output is finished once at the very end.
    bool finish() {
        if (!m_file || m_failed) {
            return !m_failed;
        }
        if (!m_file->finish()) {
            writeError("cannot write " + quoted(m_file->name()) + ": " + m_file->errorString());
            m_failed = true;
        }
        return !m_failed;
    }

private:
    std::unique_ptr<decoder::OutputStream> m_file;
    decoder::OutputStream* m_stream = nullptr;
    bool m_failed = false;
};

int decode(const decoder::DecodeOptions& options) {
    decoder::OutputStream standardOutput;
    standardOutput.open();

    Output csv(options.csvPath, standardOutput);
    Output json(options.jsonPath, standardOutput);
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

    if (csv.stream() != nullptr) {
        csv.stream()->write(exports::csvText(store, '.'));
    }
    allWell = csv.finish() && allWell;
    allWell = json.finish() && allWell;
    if (!standardOutput.finish()) {
        writeError("cannot write standard output: " + standardOutput.errorString());
        allWell = false;
    }

    std::string summary = store.countsText();
    summary += '\n';
    using core::ChannelGroup;
    const std::int64_t droppedEps = store.droppedCount(ChannelGroup::Eps);
    const std::int64_t droppedRadio = store.droppedCount(ChannelGroup::Radio);
    const std::int64_t droppedStatus = store.droppedCount(ChannelGroup::Status);
    if (droppedEps > 0 || droppedRadio > 0 || droppedStatus > 0) {
        summary += "Dropped at capacity (" + std::to_string(core::TelemetryStore::Capacity) +
                   " records per kind): EPS: " + std::to_string(droppedEps) +
                   " | Radio: " + std::to_string(droppedRadio) +
                   " | Status: " + std::to_string(droppedStatus) + '\n';
    }
    writeText(stderr, summary + reports);
    return allWell ? Success : Failure;
}

void usageError(std::string_view message) {
    writeError(message);
    writeText(stderr, decoder::usageText());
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
    return decode(commandLine.options);
}
