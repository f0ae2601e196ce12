// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-decode: reads KISS logs with the window's decoding core and writes
// the hex dump, the EPS table as CSV and the stored records as JSON Lines. On
// standard error it tells the record counts and, for every file where the
// framing met anything, the reading report (--report json: every file's).
//
// With --kiss-tcp or --kiss-serial it receives live instead, records what it
// receives, and writes the hex dump and the JSON lines as frames arrive; the
// connection's state goes to standard error, and SIGINT or SIGTERM end the
// session cleanly. Only a live session starts Qt's event loop, so reading
// files costs no more than it did.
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
#include "export/kiss_recording.h"
#include "export/temporary_files.h"
#include "json_lines_writer.h"
#include "live/connection_state.h"
#include "live/reception.h"
#include "output_conflict.h"
#include "output_stream.h"
#include "report_json.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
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

std::string countsSummary(const core::TelemetryStore& store) {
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
    return summary;
}

void usageError(std::string_view message) {
    writeError(message);
    writeText(stderr, decoder::usageText());
}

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

    writeText(stderr, countsSummary(store) + reports);
    return allWell ? Success : Failure;
}

// A live session: runs until SIGINT or SIGTERM, then finishes every output as
// a file reading does at its end.
int receive(const decoder::DecodeOptions& options, int argc, char** argv) {
    QCoreApplication application(argc, argv);

    decoder::OutputStream standardOutput;
    standardOutput.open();
    Output csv(options.csvPath, standardOutput);
    Output json(options.jsonPath, standardOutput);
    if (csv.failed() || json.failed()) {
        return Failure;
    }
    std::unique_ptr<decoder::JsonLinesWriter> jsonLines;
    if (json.stream() != nullptr) {
        jsonLines = std::make_unique<decoder::JsonLinesWriter>(*json.stream());
    }

    core::TelemetryStore store;
    decoder::DecoderListener listener(store, options.hexDump ? &standardOutput : nullptr,
                                      jsonLines.get());
    core::KissReader reader(store, listener);
    live::Reception reception(reader, store);
    listener.setReception(&reception);

    // Ended by a signal, the session finishes in the event loop: the handler
    // only writes to this pipe.
    int signalPipe[2];
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        writeError("cannot watch for signals");
        return Failure;
    }
    exports::TemporaryFiles::notifyOnEndSignals(signalPipe[1]);
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &application, [&] {
        char drained[16];
        while (::read(signalPipe[0], drained, sizeof drained) > 0) {
        }
        reception.stop();
        QCoreApplication::quit();
    });

    QObject::connect(&reception, &live::Reception::notice, &application,
                     [](const QString& text) { writeError(text.toStdString()); });
    bool recordingWell = true;
    QObject::connect(&reception, &live::Reception::recordingFailed, &application,
                     [&](const QString& error) {
                         recordingWell = false;
                         writeError("cannot write the recording " +
                                    quoted(reception.recordingPath().toStdString()) + ": " +
                                    error.toStdString() + "; reception goes on");
                     });
    // What a burst brought is handed on at once, so a pipe reader follows the
    // pass frame by frame.
    QObject::connect(&reception, &live::Reception::framesProcessed, &application, [&] {
        standardOutput.flush();
        if (json.stream() != nullptr && json.stream() != &standardOutput) {
            json.stream()->flush();
        }
    });

    const std::string recordingPath =
        options.recordPath.value_or(exports::recordingFileName(std::chrono::system_clock::now()));
    if (!reception.start(*options.liveSource, QString::fromStdString(recordingPath))) {
        writeError("cannot create the recording " + quoted(recordingPath) + ": " +
                   reception.errorString().toStdString());
        return Failure;
    }
    writeError("recording to " + quoted(recordingPath));
    // Each change of the state is told once; the once-a-second updates of the
    // frame count are for a window.
    auto shownPhase = reception.state().phase;
    writeError(live::describeConnection(reception.state()).toStdString());
    QObject::connect(&reception, &live::Reception::stateChanged, &application,
                     [&](const live::ConnectionState& state) {
                         if (state.phase == shownPhase &&
                             state.phase == live::ConnectionState::Phase::Connected) {
                             return;
                         }
                         shownPhase = state.phase;
                         writeError(live::describeConnection(state).toStdString());
                     });
    QCoreApplication::exec();
    reception.stop();

    bool allWell = recordingWell;
    if (csv.stream() != nullptr) {
        csv.stream()->write(exports::csvText(store, '.'));
    }
    allWell = csv.finish() && allWell;
    allWell = json.finish() && allWell;
    if (!standardOutput.finish()) {
        writeError("cannot write standard output: " + standardOutput.errorString());
        allWell = false;
    }
    writeText(stderr, countsSummary(store));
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
        return receive(options, argc, argv);
    }
    return decode(options);
}
