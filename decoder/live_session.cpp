// SPDX-License-Identifier: GPL-3.0-or-later
// The live reception module of vantorel-decode: receives from a TNC, records
// what it receives, and writes the hex dump and the JSON lines as frames
// arrive; the connection's state goes to standard error, and SIGINT or SIGTERM
// end the session cleanly. The only part of the decoder that runs Qt.
#include "live_session.h"

#include "archive/archive_location.h"
#include "decoder_run.h"
#include "export/temporary_files.h"
#include "live/archive_state.h"
#include "live/connection_state.h"
#include "live/reception.h"
#include "live/station_settings.h"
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
constexpr int UsageError = 2;

int usageError(std::string_view message) {
    writeError(message);
    writeText(stderr, usageText());
    return UsageError;
}

// The archive that --archive names, else the settings', else the default
// file; and the station, --station else the settings'. Settled before anything
// is opened: archiving as nobody, or with a password on the command line, is
// a usage error.
struct ArchiveChoice {
    std::optional<archive::ArchiveLocation> location;
    QString station;
    std::string error;
};

ArchiveChoice chooseArchive(const DecodeOptions& options) {
    ArchiveChoice choice;
    if (options.archiveLocation) {
        choice.location = archive::ArchiveLocation::fromText(*options.archiveLocation);
        if (choice.location && choice.location->hasPassword()) {
            choice.error = archive::ArchiveLocation::passwordOnCommandLine(*choice.location);
            return choice;
        }
    } else if (const QString configured = live::ArchiveSettings::load().location.trimmed();
               !configured.isEmpty()) {
        choice.location = archive::ArchiveLocation::fromText(configured.toStdString());
    } else {
        choice.location = archive::ArchiveLocation::defaultLocation();
    }
    if (!choice.location) {
        choice.error = "--archive: no archive given, and neither XDG_DATA_HOME nor HOME tells "
                       "where the default one is";
        return choice;
    }
    choice.station = options.station ? QString::fromStdString(*options.station)
                                     : live::StationSettings::load().callsign;
    if (choice.station.trimmed().isEmpty()) {
        choice.error = "--archive needs the station's callsign: give --station CALLSIGN, or set "
                       "it in the window's settings";
    }
    return choice;
}

// A live session: runs until SIGINT or SIGTERM, then finishes every output as
// a file reading does at its end.
int receive(const DecodeOptions& options, int argc, char** argv) {
    QCoreApplication application(argc, argv);

    ArchiveChoice archiveChoice;
    if (options.archive) {
        archiveChoice = chooseArchive(options);
        if (!archiveChoice.error.empty()) {
            return usageError(archiveChoice.error);
        }
    }

    DecoderRun run(options, DecoderRun::Kind::Live);
    if (!run.open()) {
        return 1;
    }
    live::Reception reception(run.store(), run.listener());
    reception.setArchive(archiveChoice.location, archiveChoice.station);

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
    if (reception.archives()) {
        writeError(live::describeArchive(reception.archiveState()).toStdString());
    }
    // Each change of the archive's phase is told once; its end with the count
    // of frames archived, and a failure when any are not.
    auto archivePhase = archive::LiveArchiveStatus::Phase::Opening;
    QObject::connect(&reception, &live::Reception::archiveStateChanged, &application,
                     [&](const live::ArchiveState& state) {
                         using Phase = archive::LiveArchiveStatus::Phase;
                         const Phase phase = state.status.phase;
                         if (phase == archivePhase ||
                             (phase == Phase::Writing && archivePhase == Phase::Opening)) {
                             archivePhase = phase;
                             return;
                         }
                         archivePhase = phase;
                         writeError(live::describeArchive(state).toStdString());
                         if (phase == Phase::Finished && state.status.waiting() > 0) {
                             run.noteFailure();
                         }
                     });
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
