// SPDX-License-Identifier: GPL-3.0-or-later
// The live reception module of vantorel-decode: receives from a TNC, records
// what it receives, and writes the hex dump and the JSON lines as frames
// arrive; the connection's state goes to standard error, and SIGINT or SIGTERM
// end the session cleanly. The only part of the decoder that runs Qt.
#include "live_session.h"

#include "archive/archive_location.h"
#include "core/reading_report.h"
#include "decoder_run.h"
#include "export/temporary_files.h"
#include "live/archive_state.h"
#include "live/connection_state.h"
#include "live/end_signals.h"
#include "live/reception.h"
#include "live/sids_sharing.h"
#include "live/sids_start.h"
#include "live/station_settings.h"
#include "messages.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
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

// Who shares, and with which servers: each option, else the settings'; the
// rule is the window's too (live/sids_start.h). Settled before anything is
// opened: sending as nobody, from nowhere or for no spacecraft is a usage
// error, never a quiet session without sending.
struct SidsChoice {
    QList<QUrl> servers;
    live::SidsStation station;
    std::string error;
};

SidsChoice chooseSids(const DecodeOptions& options) {
    live::SidsRequest request = live::SidsRequest::fromSettings();
    if (!options.sidsServers.empty()) {
        request.serverUrls.clear();
        for (const std::string& url : options.sidsServers) {
            request.serverUrls.append(QString::fromStdString(url));
        }
    }
    if (options.noradId) {
        request.noradId = options.noradId;
    }
    if (options.station) {
        request.callsign = QString::fromStdString(*options.station);
    }
    if (options.position) {
        request.position = options.position;
    }
    const live::SidsStart start = live::settleSids(request);
    SidsChoice choice;
    if (!start.urlError.isEmpty()) {
        choice.error = "--sids: " + start.urlError.toStdString();
        return choice;
    }
    if (!start.missing.empty()) {
        // The first missing, with the option that gives it.
        const live::SidsNeed need = start.missing.front();
        const char* hint = need == live::SidsNeed::NoradId
                               ? ": give --norad-id N, or set it in the window's settings"
                           : need == live::SidsNeed::Callsign
                               ? ": give --station CALLSIGN, or set it in the window's settings"
                               : ": give --position LAT,LON, or set the position or locator in the "
                                 "window's settings";
        choice.error = live::sidsMissingText({need}).toStdString() + hint;
        return choice;
    }
    choice.servers = start.servers;
    choice.station = start.station;
    return choice;
}

std::string countText(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

// What the session received, told after the record counts as a file run tells
// its reading report: "localhost:8001: 244 frames (EPS 113, Radio 107, Status
// 22), 3 bytes outside frames, 2 reconnects", then the report's findings
// ("localhost:8001: 1 frame cut off") when there are any. Nothing when
// nothing came at all.
std::string sessionReport(const live::Reception& reception) {
    const core::ReadingReport& report = reception.sessionReport();
    if (report.bytes == 0) {
        return {};
    }
    const std::string name = reception.state().source.toStdString();
    std::string text = name + ": " + countText(reception.state().frames, "frame", "frames") + " (";
    for (int g = 0; g < core::GroupCount; ++g) {
        const auto group = static_cast<core::ChannelGroup>(g);
        text += (g == 0 ? "" : ", ") + std::string(core::ChannelCatalogue::groupName(group)) + ' ' +
                std::to_string(reception.recordsReceived(group));
    }
    text += "), " + countText(report.bytesOutsideFrames, "byte", "bytes") + " outside frames, " +
            countText(std::max(reception.state().connections - 1, 0), "reconnect", "reconnects");
    if (const qint64 truncated = reception.framesTruncated(); truncated > 0) {
        text += ", " + countText(truncated, "frame", "frames") + " cut to " +
                std::to_string(core::KissReader::MaxFrameSize) + " bytes";
    }
    text += '\n';
    if (const std::string findings = core::readingSummary(name, report); !findings.empty()) {
        text += findings + '\n';
    }
    return text;
}

// A live session: runs until SIGINT or SIGTERM, then finishes every output as
// a file reading does at its end.
int receive(const DecodeOptions& options, int argc, char** argv) {
    QCoreApplication application(argc, argv);

    const SidsChoice sidsChoice = chooseSids(options);
    if (!sidsChoice.error.empty()) {
        return usageError(sidsChoice.error);
    }
    const bool sharing = !sidsChoice.servers.isEmpty();
    ArchiveChoice archiveChoice;
    if (options.archive || sharing) {
        archiveChoice = chooseArchive(options);
        if (!archiveChoice.error.empty()) {
            return usageError(archiveChoice.error);
        }
    }
    const live::TncSource source =
        std::visit([](const auto& address) { return live::TncSource(live::toEndpoint(address)); },
                   *options.liveSource);
    const std::string sourceName = live::displayName(source).toStdString();
    if (const QString reason = live::unusableReason(source); !reason.isEmpty()) {
        writeError("cannot receive from " + sourceName + ": " + reason.toStdString());
        return 1;
    }

    DecoderRun run(options, DecoderRun::Kind::Live);
    if (!run.open()) {
        return 1;
    }
    live::Reception reception(run.store(), run.listener());
    // The window's rule: a session that received nothing leaves no recording.
    reception.setDiscardsEmptyRecording(true);
    reception.setArchive(archiveChoice.location, archiveChoice.station);
    std::unique_ptr<live::SidsSharing> sids;
    if (sharing) {
        sids = std::make_unique<live::SidsSharing>(*archiveChoice.location, sidsChoice.servers,
                                                   sidsChoice.station);
        reception.setSidsServers(sids->serverKeys());
    }

    // The module has its own copy of the list of temporary files, which its
    // outputs join: its handlers take over from the program's, so that SIGHUP
    // still removes them. SIGINT and SIGTERM end the session in the event loop.
    exports::TemporaryFiles::removeOnSignals();
    live::EndSignals endSignals;
    if (!endSignals.isWatching()) {
        writeError("cannot watch for signals");
        return 1;
    }
    QObject::connect(&endSignals, &live::EndSignals::endRequested, &application, [&] {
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
    // The counts are told when they changed, at most once a second; a
    // refusal, a retry and a failure at once. Every text names a server
    // without its password (SidsSender::serverName).
    QTimer sidsCounts;
    QString toldCounts;
    const auto tellCounts = [&] {
        if (const QString text = sids->countsText(); text != toldCounts) {
            toldCounts = text;
            writeError(text.toStdString());
        }
    };
    if (sids) {
        std::string servers;
        for (const std::string& key : sids->serverKeys()) {
            servers += (servers.empty() ? "" : ", ") + key;
        }
        writeError("SiDS: sharing every frame with " + servers);
        const auto tell = [](const QString& message) {
            writeError(message.toStdString());
        };
        QObject::connect(sids.get(), &live::SidsSharing::refused, &application, tell);
        QObject::connect(sids.get(), &live::SidsSharing::failed, &application, tell);
        QObject::connect(sids.get(), &live::SidsSharing::retrying, &application,
                         [](const QString& message, int seconds) {
                             writeError(message.toStdString() + "; trying again in " +
                                        std::to_string(seconds) + " s");
                         });
        QObject::connect(&sidsCounts, &QTimer::timeout, &application, tellCounts);
        sidsCounts.start(std::chrono::seconds{1});
        sids->start();
    }
    // Each change of the archive's phase is told once; its end with the count
    // of frames archived, and a failure when any are not.
    auto archivePhase = archive::LiveArchiveStatus::Phase::Opening;
    QObject::connect(
        &reception, &live::Reception::archiveStateChanged, &application,
        [&](const live::ArchiveState& state) {
            using Phase = archive::LiveArchiveStatus::Phase;
            const Phase phase = state.status.phase;
            if (phase == archivePhase ||
                (phase == Phase::Writing && archivePhase == Phase::Opening)) {
                archivePhase = phase;
                return;
            }
            // Writing after Opening was passed over above: this is a return.
            const bool back = phase == Phase::Writing;
            archivePhase = phase;
            writeError((back ? live::describeArchiveReturn(state) : live::describeArchive(state))
                           .toStdString());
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
    if (sids) {
        sidsCounts.stop();
        sids->stop();
        tellCounts();
        if (const std::int64_t waiting = sids->counts().waiting; waiting > 0) {
            writeError("SiDS: " + countText(waiting, "frame waits", "frames wait") +
                       " in the archive's outbox, sent by the next session or vantorel-archive "
                       "sids-send");
        }
    }
    if (reception.recordingDiscarded()) {
        writeError(sourceName + ": " + reception.discardedText().toStdString());
    }
    return run.finish(sessionReport(reception), std::chrono::steady_clock::now() + EndingTime);
}

} // namespace

extern "C" int vantorelDecodeLive(const DecodeOptions* options, int argc, char** argv) {
    return receive(*options, argc, argv);
}
