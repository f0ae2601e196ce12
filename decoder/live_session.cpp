// SPDX-License-Identifier: GPL-3.0-or-later
// The live reception module of vantorel-decode: receives from a TNC, records
// what it receives, and writes the hex dump and the JSON lines as frames
// arrive; the connection's state goes to standard error, and SIGINT or SIGTERM
// end the session cleanly. The only part of the decoder that runs Qt.
#include "live_session.h"

#include "core/telemetry_store.h"
#include "decoder_listener.h"
#include "export/kiss_recording.h"
#include "export/temporary_files.h"
#include "json_lines_writer.h"
#include "live/connection_state.h"
#include "live/reception.h"
#include "messages.h"
#include "output_stream.h"
#include "requested_output.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <span>
#include <string>
#include <unistd.h>
#include <variant>

namespace {

using namespace vantorel;
using namespace vantorel::decoder;

// A live session: runs until SIGINT or SIGTERM, then finishes every output as
// a file reading does at its end.
int receive(const DecodeOptions& options, int argc, char** argv) {
    QCoreApplication application(argc, argv);

    OutputStream standardOutput;
    standardOutput.open();
    RequestedOutput csv(options.csvPath, standardOutput);
    RequestedOutput json(options.jsonPath, standardOutput);
    if (csv.failed() || json.failed()) {
        return 1;
    }
    std::unique_ptr<JsonLinesWriter> jsonLines;
    if (json.stream() != nullptr) {
        jsonLines = std::make_unique<JsonLinesWriter>(*json.stream());
    }

    core::TelemetryStore store;
    DecoderListener listener(store, options.hexDump ? &standardOutput : nullptr, jsonLines.get());
    live::Reception reception(store, listener);

    // Ended by a signal, the session finishes in the event loop: the handler
    // only writes to this pipe.
    int signalPipe[2];
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        writeError("cannot watch for signals");
        return 1;
    }
    // The module has its own copy of the list of temporary files, which its
    // outputs join: its handlers take over from the program's, so that SIGHUP
    // still removes them.
    exports::TemporaryFiles::removeOnSignals();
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
    const live::TncSource source =
        std::visit([](const auto& address) { return live::TncSource(live::toEndpoint(address)); },
                   *options.liveSource);
    if (!reception.start(source, QString::fromStdString(recordingPath))) {
        writeError("cannot create the recording " + quoted(recordingPath) + ": " +
                   reception.errorString().toStdString());
        return 1;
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
    allWell = finishOutputs(store, csv, json, standardOutput) && allWell;
    writeText(stderr, countsSummary(store));
    return allWell ? 0 : 1;
}

} // namespace

extern "C" int vantorelDecodeLive(const DecodeOptions* options, int argc, char** argv) {
    return receive(*options, argc, argv);
}
