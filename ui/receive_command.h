// SPDX-License-Identifier: GPL-3.0-or-later
// The command "Receive from TNC": frames taken live from a KISS TNC, shown as
// they arrive and recorded to a new KISS log.
//
// The menu item opens the dialog; once the user confirms, the settings are
// remembered and the reception starts with a recording named after the
// current time (vantorel-YYYYMMDD-HHMMSS.kss, UTC) in the chosen folder. An
// existing file is never replaced: a name already taken gets a number added
// (the recording's own rule, kept by the reception).
// While the reception runs, the item reads "Stop receiving" and "Open KISS
// File" is disabled, as it is during a reading.
//
// The recording is the current file, so the status line names it, followed by
// the state of the connection ("connected to localhost:8001 since … with 12
// frames") and any notice of the reception. A recording that cannot be created
// or written is told in a message box and in the status line in the failure
// colour; one that fails after it was created does not stop the frames from
// being shown.
//
// Every frame also goes to the archive of the settings (the default file when
// none is set), as the station of the settings, once the settings name the
// station's callsign and unless they turn it off; the command line may name
// another archive. The status line adds
// where the archiving stands ("archive: 243 frames"), in the failure colour
// while the archive cannot be reached.
//
// With SiDS sending on in the settings, every frame archived is also shared
// with the settings' servers (live::SidsSharing, as vantorel-decode does),
// and the status line adds their counts beside the connection's state
// ("SiDS: 243 sent, 2 waiting, 0 refused"), refreshed at most once a second;
// the tooltip gives the latest refusal with the server's answer. The frames
// wait in the archive's outbox, so sending archives even when live archiving
// is turned off. A reception that should send but cannot (no NORAD ID,
// callsign or position, a URL that is not http(s), no archive) is refused
// with what is missing, never started quietly without sending.
#pragma once

#include "live/reception.h"
#include "live/sids_sharing.h"
#include "receive_dialog.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>

class QAction;
class QWidget;

namespace vantorel::core {
class ReaderListener;
} // namespace vantorel::core

namespace vantorel::ui {

class Session;
class StatusLine;

class ReceiveCommand final : public QObject {
    Q_OBJECT

public:
    struct Widgets {
        QWidget* window = nullptr;
        // The menu item of this command, and "Open KISS File".
        QAction* receiveCommand = nullptr;
        QAction* openCommand = nullptr;
        StatusLine* statusLine = nullptr;
    };

    // The reception fills the session's store and shows what it receives
    // through shown.
    ReceiveCommand(Session& session, core::ReaderListener& shown, const Widgets& widgets);
    Q_DISABLE_COPY_MOVE(ReceiveCommand)
    ~ReceiveCommand() override;

    void setDialog(ReceiveDialogFunction dialog) { m_dialog = std::move(dialog); }

    // The menu item: the dialog and a start, or the end of the reception.
    void trigger();
    // Starts receiving from the source into a new recording in folder (made
    // when missing), without the dialog. The folder is bytes, as the system
    // names it: one given on the command line keeps a name in no valid UTF-8,
    // which a QString would not. False when the source can never be received
    // from or the recording cannot be created; the user has been told then.
    bool start(const live::TncSource& source, const std::string& folder);
    // Ends the reception: what has arrived is shown, the recording closed.
    void stop();

    // The archive of the receptions from now on, over the settings' (the
    // window's --archive); empty follows the settings again.
    void setArchiveLocation(const QString& location) { m_archiveLocation = location; }

    bool isReceiving() const { return m_reception.isRunning(); }
    live::Reception& reception() { return m_reception; }
    // Of the reception running or the last one; null when it did not send.
    live::SidsSharing* sidsSharing() { return m_sids.get(); }

signals:
    // A fresh selection has started: the store is empty.
    void started();
    void stopped();

private:
    // Tells the user why nothing is received: subject and verdict in the
    // status line, message in a box.
    void refuse(const QString& subject, const QString& verdict, const QString& message);
    void showState();
    void recordingFailed(const QString& errorString);
    // Sets the reception's archive from the settings and the command line
    // (always when sending, which needs it); a reason to show when it cannot
    // archive. location: the archive chosen.
    QString chooseArchive(bool sending, std::optional<archive::ArchiveLocation>& location);
    // Sets up SiDS sending as the settings have it; false with the reason
    // when they ask for sending that cannot be.
    bool prepareSids(QString& refusal);
    void showSidsCounts();

    Session& m_session;
    Widgets m_widgets;
    live::Reception m_reception;
    ReceiveDialogFunction m_dialog = showReceiveDialog;
    QString m_recordingError;
    QStringList m_notices;
    QString m_archiveLocation;
    QString m_archiveProblem;
    std::unique_ptr<live::SidsSharing> m_sids;
    // The counts as the status line shows them, and the latest refusal,
    // retry or failure of sending.
    QString m_sidsCounts;
    QString m_sidsNote;
    bool m_sidsFailed = false;
    QTimer m_sidsCountsTimer;
};

} // namespace vantorel::ui
