// SPDX-License-Identifier: GPL-3.0-or-later
// The live reception module of vantorel-decode: receives from a TNC, records
// what it receives, and writes the hex dump and the JSON lines as frames
// arrive; the connection's state goes to standard error, and SIGINT or SIGTERM
// end the session cleanly. The only part of the decoder that runs Qt.
#include "live_session.h"

#include "decoder_run.h"
#include "export/temporary_files.h"
#include "live/connection_state.h"
#include "live/reception.h"
#include "messages.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <variant>

namespace {

using namespace vantorel;
using namespace vantorel::decoder;

// What a session's end may still take after its signal (the outputs waiting
// for their readers; the recording is closed before), so that it ends within a
// second whatever the pipes do.
constexpr std::chrono::milliseconds EndingTime{500};
constexpr std::chrono::milliseconds LossCheckInterval{500};

// A live session: runs until SIGINT or SIGTERM, then finishes every output as
// a file reading does at its end.
int receive(const DecodeOptions& options, int argc, char** argv) {
    QCoreApplication application(argc, argv);

    DecoderRun run(options, DecoderRun::Kind::Live);
    if (!run.open()) {
        return 1;
    }
    live::Reception reception(run.store(), run.listener());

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
    QObject::connect(
        &reception, &live::Reception::recordingFailed, &application, [&](const QString& error) {
            run.noteFailure();
            writeError("cannot write the recording " + quoted(reception.recordingFile()) + ": " +
                       error.toStdString() + "; reception goes on");
        });
    // What a burst brought is handed on at once, so a pipe reader follows the
    // pass frame by frame. A reader that went away or fell behind shows when
    // the writing thread meets it, after the burst: the timer tells it then.
    QObject::connect(&reception, &live::Reception::framesProcessed, &application,
                     [&] { run.handOn(); });
    QTimer lossCheck;
    QObject::connect(&lossCheck, &QTimer::timeout, &application, [&] { run.handOn(); });
    lossCheck.start(LossCheckInterval);

    const live::TncSource source =
        std::visit([](const auto& address) { return live::TncSource(live::toEndpoint(address)); },
                   *options.liveSource);
    const bool started = options.recordPath ? reception.start(source, *options.recordPath)
                                            : reception.startInFolder(source, std::string());
    if (!started) {
        const std::string where =
            options.recordPath ? quoted(*options.recordPath) : std::string("in the current folder");
        writeError("cannot create the recording " + where + ": " +
                   reception.errorString().toStdString());
        return 1;
    }
    writeError("recording to " + quoted(reception.recordingFile()));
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
    return run.finish({}, std::chrono::steady_clock::now() + EndingTime);
}

} // namespace

extern "C" int vantorelDecodeLive(const DecodeOptions* options, int argc, char** argv) {
    return receive(*options, argc, argv);
}
