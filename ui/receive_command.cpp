// SPDX-License-Identifier: GPL-3.0-or-later
#include "receive_command.h"

#include "archive/archive_location.h"
#include "live/sids_start.h"
#include "live/station_settings.h"
#include "message_box.h"
#include "session.h"
#include "status_line.h"

#include <QAction>
#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace vantorel::ui {

namespace {

// The menu item's two texts. start() sets StopText once a reception runs, and stop() puts
// ReceiveText back. trigger() chooses by isRunning(), never by the text.
const QString ReceiveText = QStringLiteral("&Receive from TNC…");
const QString StopText = QStringLiteral("Stop &receiving");

} // namespace

// Every change the reception reports (state, frames, archive state, notices) ends in showState(),
// which redraws the whole status line from the fields kept here.
ReceiveCommand::ReceiveCommand(Session& session, core::ReaderListener& shown,
                               const Widgets& widgets)
    : m_session(session)
    , m_widgets(widgets)
    , m_reception(session.store(), shown) {
    m_widgets.receiveCommand->setText(ReceiveText);
    // A session that received nothing leaves no empty file behind.
    m_reception.setDiscardsEmptyRecording(true);
    connect(&m_reception, &live::Reception::stateChanged, this, &ReceiveCommand::showState);
    // The frame count moves with the records it counts, not a second later.
    connect(&m_reception, &live::Reception::framesProcessed, this, &ReceiveCommand::showState);
    connect(&m_reception, &live::Reception::recordingFailed, this,
            &ReceiveCommand::recordingFailed);
    connect(&m_reception, &live::Reception::archiveStateChanged, this, &ReceiveCommand::showState);
    // Notices pile up for the whole reception and are cleared only by the next start(). They are
    // shown last in the status line, after the SiDS counts.
    connect(&m_reception, &live::Reception::notice, this, [this](const QString& text) {
        m_notices.append(text);
        showState();
    });
    // The counts change with every frame sent: a line redrawn once a second
    // is all an operator can read.
    m_sidsCountsTimer.setInterval(std::chrono::seconds{1});
    // The timer runs only while a SidsSharing exists; start() and stop() switch it.
    connect(&m_sidsCountsTimer, &QTimer::timeout, this, &ReceiveCommand::showSidsCounts);
}

// stop() does nothing when no reception runs, so destroying an idle command touches nothing.
ReceiveCommand::~ReceiveCommand() {
    stop();
}

// A running reception turns the item into its stop. Otherwise the dialog opens with the saved
// settings. A cancelled dialog (nullopt) changes nothing, and confirmed settings are saved before
// start(), so they stay remembered even when the start is refused.
void ReceiveCommand::trigger() {
    if (m_reception.isRunning()) {
        stop();
        return;
    }
    const std::optional<ReceiveSettings> chosen =
        m_dialog(m_widgets.window, ReceiveSettings::load());
    if (!chosen) {
        return;
    }
    chosen->save();
    // encodeName turns the cleaned folder into the local file-name bytes that start() expects.
    start(chosen->endpoint(),
          QFile::encodeName(QDir::cleanPath(chosen->recordingFolder)).toStdString());
}

// Checks run in this order: a source that can never be used, then SiDS settings, then creating the
// recording. The session turns live only after all three pass, so a refused start leaves the
// store, the items and the current file as they were. A call while already running returns false
// without telling the user.
bool ReceiveCommand::start(const live::TncSource& source, const std::string& folder) {
    if (m_reception.isRunning()) {
        return false;
    }
    if (const QString reason = live::unusableReason(source); !reason.isEmpty()) {
        const QString name = live::displayName(source);
        refuse(name, u": " + reason,
               u"Cannot receive from " + name + u": " + reason +
                   u".\n\nNothing is received; choose another TNC.");
        return false;
    }
    // The documents folder of a fresh account may not be there yet. A folder
    // that cannot be made is told by the recording that cannot be created.
    std::error_code ignored;
    // The error is dropped on purpose: a folder that could not be made shows up as the recording
    // that cannot be created, with its own message.
    std::filesystem::create_directories(folder, ignored);
    // Both are cleared so the new reception's line does not carry the previous one's write error
    // or notices.
    m_recordingError.clear();
    m_notices.clear();
    // SiDS is settled before the recording is created, so sending that cannot work leaves no file
    // behind.
    if (QString refusal; !prepareSids(refusal)) {
        const QString name = live::displayName(source);
        refuse(name, u": " + refusal,
               u"Cannot receive from " + name + u": " + refusal +
                   u".\n\nNothing is received; set what is missing in Archive → Settings…, or "
                   u"turn SiDS sending off there.");
        return false;
    }
    if (!m_reception.startInFolder(source, folder)) {
        // The sharing prepared for this start is dropped before it ever ran, and sidsSharing() is
        // null again.
        m_sids.reset();
        const QString path = m_reception.recordingPath();
        const QString verdict = u" could not be created: " + m_reception.errorString();
        refuse(path, verdict,
               u"The recording " + path + verdict +
                   u".\n\nNothing is received; choose another folder.");
        return false;
    }
    m_session.setLive(true);
    m_session.setCurrentFile(m_reception.recordingFile());
    m_widgets.receiveCommand->setText(StopText);
    m_widgets.openCommand->setEnabled(false);
    if (m_sids) {
        m_sids->start();
        m_sidsCountsTimer.start();
    }
    // started() comes only once the session is live, its current file set and the items switched.
    emit started();
    showState();
    return true;
}

// Every SiDS field and the reception's servers are reset first, so a reception that does not send
// shows nothing of the last one's counts or notes. Not sending returns true with m_sids null;
// chooseArchive still runs and sets the archive either way.
bool ReceiveCommand::prepareSids(QString& refusal) {
    m_sids.reset();
    m_sidsCounts.clear();
    m_sidsNote.clear();
    m_sidsFailed = false;
    m_reception.setSidsServers({});
    const live::SidsStart sids = live::settleSids(live::SidsRequest::fromSettings());
    if (!sids.urlError.isEmpty()) {
        refusal = u"SiDS sending: " + sids.urlError;
        return false;
    }
    if (!sids.ok()) {
        refusal = live::sidsMissingText(sids.missing);
        return false;
    }
    std::optional<archive::ArchiveLocation> location;
    // The archive is chosen even when not sending; its problem text, if any, is kept for the
    // status line rather than refusing.
    m_archiveProblem = chooseArchive(sids.sends(), location);
    if (!sids.sends()) {
        return true;
    }
    if (!location) {
        refusal = QStringLiteral("SiDS sending needs the archive, and there is no place for the "
                                 "default one");
        return false;
    }
    // The sharing works from the chosen archive's location, and the reception learns the server
    // keys it sends to.
    m_sids = std::make_unique<live::SidsSharing>(*location, sids.servers, sids.station);
    m_reception.setSidsServers(m_sids->serverKeys());
    m_sidsCounts = m_sids->countsText();
    // Every text names a server without its password (SidsSender::serverName).
    connect(m_sids.get(), &live::SidsSharing::refused, this, [this](const QString& message) {
        m_sidsNote = message;
        showState();
    });
    connect(m_sids.get(), &live::SidsSharing::retrying, this,
            [this](const QString& message, int seconds) {
                // A message "timeout" with 30 seconds reads "timeout; trying again in 30 s".
                m_sidsNote = message + u"; trying again in " + QString::number(seconds) + u" s";
                showState();
            });
    connect(m_sids.get(), &live::SidsSharing::failed, this, [this](const QString& message) {
        m_sidsNote = message;
        m_sidsFailed = true;
        showState();
    });
    connect(m_sids.get(), &live::SidsSharing::countsChanged, this, [this] {
        // A sender that works again clears the failure it reported.
        m_sidsFailed = false;
    });
    return true;
}

void ReceiveCommand::showSidsCounts() {
    if (m_sids == nullptr) {
        return;
    }
    // The timer fires every second, but the line is redrawn only when the counts text actually
    // changed.
    if (const QString text = m_sids->countsText(); text != m_sidsCounts) {
        m_sidsCounts = text;
        showState();
    }
}

void ReceiveCommand::refuse(const QString& subject, const QString& verdict,
                            const QString& message) {
    m_widgets.statusLine->showResult(subject, verdict, StatusLine::Outcome::Failure);
    showMessageBox(m_widgets.window, message, {}, QMessageBox::Warning);
}

// The reception's archive and the chosen location are cleared first, so nothing from an earlier
// reception carries over. A location given on the command line wins over the settings', and an
// empty name means the default location. With no callsign the result is an empty reason and no
// archive, so when sending, prepareSids then refuses for the missing archive.
QString ReceiveCommand::chooseArchive(bool sending,
                                      std::optional<archive::ArchiveLocation>& chosen) {
    const live::ArchiveSettings settings = live::ArchiveSettings::load();
    m_reception.setArchive(std::nullopt, {});
    chosen.reset();
    if (!settings.liveReception && m_archiveLocation.isEmpty() && !sending) {
        return {};
    }
    const QString named =
        m_archiveLocation.isEmpty() ? settings.location.trimmed() : m_archiveLocation;
    const auto location = named.isEmpty() ? archive::ArchiveLocation::defaultLocation()
                                          : archive::ArchiveLocation::fromText(named.toStdString());
    if (!location) {
        return QStringLiteral("not archived: no place for the default archive");
    }
    // A station that has not named itself has not set up archiving yet: the
    // archive would not know whose receptions these are.
    const QString station = live::StationSettings::load().callsign;
    if (station.isEmpty()) {
        return {};
    }
    m_reception.setArchive(location, station);
    chosen = location;
    return {};
}

// The counts are read once more after the sender stops, so the line ends with the final numbers
// instead of the last one-second snapshot.
void ReceiveCommand::stop() {
    if (!m_reception.isRunning()) {
        return;
    }
    m_reception.stop();
    if (m_sids) {
        // What the archive took last is counted; what waits stays in the
        // outbox for the next reception or vantorel-archive sids-send.
        m_sidsCountsTimer.stop();
        m_sids->stop();
        m_sidsCounts = m_sids->countsText();
    }
    m_widgets.receiveCommand->setText(ReceiveText);
    m_widgets.openCommand->setEnabled(true);
    showState();
    emit stopped();
}

// "<recording>: connected since 04:10:00 UTC, 12 frames; EPS: more than 10000
// records…", in the failure colour while the connection is down or the
// recording failed; the tooltip has the state in full. Once the reception has
// ended: "<recording> has been recorded", or that nothing was.
void ReceiveCommand::showState() {
    const QString path = m_reception.recordingPath();
    // Before any reception has a recording path there is nothing to name, so the line is left
    // alone.
    if (path.isEmpty()) {
        return;
    }
    const live::ConnectionState& state = m_reception.state();
    const bool running = m_reception.isRunning();
    // A recording discarded for being empty is reported by its source, not its path, as a success.
    if (!running && m_reception.recordingDiscarded()) {
        m_widgets.statusLine->showResult(state.source, u": " + m_reception.discardedText(),
                                         StatusLine::Outcome::Success);
        return;
    }
    // The parts go in this order: recording error, connection (only while running), archive
    // problem or brief archive state, SiDS counts, notices. After a clean end with counts "SiDS: 3
    // sent" this gives " has been recorded; SiDS: 3 sent"; while running it gives ": connected …;
    // SiDS: 3 sent".
    const auto verdict = [&](const QString& connection) -> QString {
        QStringList parts;
        if (!m_recordingError.isEmpty()) {
            parts.append(m_recordingError);
        }
        if (running) {
            parts.append(connection);
        }
        if (!m_archiveProblem.isEmpty()) {
            parts.append(m_archiveProblem);
        } else if (m_reception.archives()) {
            parts.append(live::describeArchiveBriefly(m_reception.archiveState()));
        }
        // Last of the state, as the line keeps its end in view when narrow.
        if (!m_sidsCounts.isEmpty()) {
            parts.append(m_sidsCounts);
        }
        parts.append(m_notices);
        if (running || !m_recordingError.isEmpty()) {
            return u": " + parts.join(QStringLiteral("; "));
        }
        return parts.isEmpty() ? QStringLiteral(" has been recorded")
                               : u" has been recorded; " + parts.join(QStringLiteral("; "));
    };
    // A waiting connection counts as down only while running. After the end, only the archive,
    // SiDS or recording failures keep the failure colour.
    const bool down = running && state.phase == live::ConnectionState::Phase::Waiting;
    const bool archiveAway =
        m_reception.archives() && live::archiveNeedsAttention(m_reception.archiveState());
    const auto outcome = down || archiveAway || m_sidsFailed || !m_recordingError.isEmpty()
                             ? StatusLine::Outcome::Failure
                             : StatusLine::Outcome::Success;
    const QString brief = verdict(live::describeConnectionBriefly(state));
    if (running) {
        // The tooltip, built only while running, uses the full connection text, then the full
        // archive state and the latest SiDS note on lines of their own.
        QString full = path + verdict(live::describeConnection(state));
        if (m_reception.archives()) {
            full += u"\n" + live::describeArchive(m_reception.archiveState());
        }
        if (!m_sidsNote.isEmpty()) {
            full += u"\n" + m_sidsNote;
        }
        m_widgets.statusLine->showState(path, brief, outcome, full);
    } else {
        m_widgets.statusLine->showResult(path, brief, outcome);
    }
}

void ReceiveCommand::recordingFailed(const QString& errorString) {
    // The error stays set until the next start() and is shown first in every later status line.
    // The reception is not stopped, so frames go on being shown.
    m_recordingError = u"could not be written: " + errorString;
    showState();
    showMessageBox(m_widgets.window,
                   u"The recording " + m_reception.recordingPath() + u" could not be written: " +
                       errorString +
                       u".\n\nThe frames received are still shown, but no longer recorded.",
                   {}, QMessageBox::Warning);
}

} // namespace vantorel::ui
