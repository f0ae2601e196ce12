// SPDX-License-Identifier: GPL-3.0-or-later
// sids-send: shares the frames a station received in a range with SiDS
// servers, for a station that was offline while it received them. Each frame
// goes to each server once: the archive's outbox remembers what was queued.
// A server that cannot be reached, or answers 5xx, ends the run for that
// server with the rest still waiting; running the command again goes on.
#include "archive_argument.h"
#include "commands.h"
#include "core/utc_time.h"
#include "live/sids_sender.h"
#include "live/station_settings.h"
#include "messages.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>
#include <vector>

namespace vantorel::archiver {
namespace {

// An absent bound is passed on as 0; a present one as its milliseconds since the Unix epoch.
std::int64_t millisecondsOf(std::optional<core::UtcMilliseconds> time) {
    return time ? time->time_since_epoch().count() : 0;
}

} // namespace

int runSidsSend(const ArchiverOptions& options, const archive::ArchiveLocation& location,
                Output& out) {
    // QCoreApplication keeps references to argc and argv, so both are locals that outlive the
    // application object below; the Qt event loop and signals used further down need that object.
    int argc = 1;
    std::string programName(ProgramName);
    char* argv[] = {programName.data(), nullptr};
    const QCoreApplication application(argc, argv);

    const live::StationSettings stationSettings = live::StationSettings::load();
    const live::SidsSettings sidsSettings = live::SidsSettings::load();
    // The command line wins over the settings, for the callsign as for the position and NORAD ID
    // below.
    const std::string station =
        options.station ? *options.station : stationSettings.callsign.toStdString();
    const auto position = options.position ? options.position : stationSettings.effectivePosition();
    // Stays 0 when neither the option nor the settings give an ID, which the check below rejects.
    std::int64_t noradId = 0;
    if (options.noradId) {
        noradId = *options.noradId;
    } else if (sidsSettings.noradId) {
        noradId = *sidsSettings.noradId;
    }
    // Every usage check runs before the archive is opened, so a usage error leaves the archive
    // untouched.
    if (station.empty()) {
        writeError("sids-send needs the station's callsign: --station CALLSIGN, or the settings");
        return UsageError;
    }
    if (!position) {
        writeError("sids-send needs the station's position: --position LAT,LON, or the settings");
        return UsageError;
    }
    if (noradId <= 0) {
        writeError("sids-send needs the spacecraft's NORAD ID: --norad-id N, or the settings");
        return UsageError;
    }
    // All URLs are checked before any server is sent to, so one bad --to-url stops the run before
    // anything is queued.
    std::vector<QUrl> servers;
    for (const std::string& text : options.serverUrls) {
        const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
        QString error;
        if (!live::SidsSender::isServerUrl(url, error)) {
            writeError("--to-url: " + error.toStdString());
            return UsageError;
        }
        servers.push_back(url);
    }

    // Write access, because the outbox that remembers what was queued lives in the archive.
    const auto archive = openArchive(location, archive::Archive::Access::Write);
    if (!archive) {
        return Failure;
    }
    live::SidsStation who{noradId, *position, VANTOREL_VERSION};
    int status = Success;
    // Servers are served one after another, each with its own outbox queue, sender and event loop.
    for (const QUrl& server : servers) {
        const std::string name = live::SidsSender::serverName(server).toStdString();
        archive::SidsOutbox outbox(*archive);
        std::int64_t added = 0;
        // Queues this server's share of the station's frames in the range and reports in added how
        // many were new; an archive failure ends the whole command, even with servers left.
        if (!outbox.queueArchived(name, station, millisecondsOf(options.from),
                                  millisecondsOf(options.to), added)) {
            writeError("the archive failed: " + outbox.errorString());
            return Failure;
        }
        live::SidsSender sender(*archive, server, who);
        // The loop ends on idle, retrying or failed; only the last two set stopped, so an empty
        // stopped after the loop means the queue was worked through.
        QEventLoop loop;
        std::string stopped;
        QObject::connect(&sender, &live::SidsSender::idle, &loop, &QEventLoop::quit);
        QObject::connect(&sender, &live::SidsSender::retrying, &loop, [&](const QString& message) {
            stopped = message.toStdString();
            loop.quit();
        });
        QObject::connect(&sender, &live::SidsSender::failed, &loop, [&](const QString& message) {
            stopped = message.toStdString();
            loop.quit();
        });
        // Connected without a context object and without quitting the loop: a refused frame is
        // only reported and sending goes on.
        QObject::connect(&sender, &live::SidsSender::refused,
                         [](const QString& message) { writeError(message.toStdString()); });
        sender.start();
        loop.exec();
        sender.stop();
        if (!stopped.empty()) {
            writeError(stopped + "; the rest waits for the next run");
        }
        const archive::OutboxCounts counts = sender.counts();
        out.write(name + ": " + std::to_string(added) + " queued, " +
                  live::SidsSender::countsText(counts).toStdString() + "\n");
        // Any frame still waiting or refused, or a stop, fails the run; status carries over
        // servers so later servers are still tried.
        if (counts.waiting > 0 || counts.refused > 0 || !stopped.empty()) {
            status = Failure;
        }
    }
    return status;
}

} // namespace vantorel::archiver
