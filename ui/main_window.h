// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the menus that start the commands, the client area's
// parts laid out in the places of the original form, and the wiring between
// them. It opens at the form's size; a larger or maximised window gives its
// extra room to the chart and the hex dump.
//
// The parts own their widgets: the tabs (channel rows, status indicators, and
// the reading view with the hex dump), the record display (record time,
// counts, record counter and scroll bar), the history chart, the status line
// and the snapshot button. What they share about the telemetry in hand is the
// session. A frame's way is one direction: source -> reader -> decoder ->
// store -> views; the window only connects the views to each other.
#pragma once

#include "archive/archive_location.h"
#include "live/reception.h"
#include "room_layout.h"
#include "startup_settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>

class QAction;
class QMenu;
class QPushButton;

namespace vantorel::ui {

class ArchiveWindow;
class Canvas;
class FileSelection;
class HistoryChart;
class ImportCommand;
class ReadingView;
class ReceiveCommand;
class RecordDisplay;
class Session;
class StatusLine;
class TelemetryTabs;

class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    // conf.ini and the default image directory from the places given (by
    // default the program's directory, then the user's configuration folder).
    explicit MainWindow(const SettingsPlaces& places = SettingsPlaces::standard());
    // A window configured from programDirectory alone (a portable build, tests).
    explicit MainWindow(const QString& programDirectory);
    Q_DISABLE_COPY_MOVE(MainWindow)
    ~MainWindow() override;

    // "Open KISS File": the dialog, then the reading.
    void openKissFiles();
    // Reads the files as one selection, as "Open KISS File" does after its
    // dialog; ignored while a reading or a reception runs.
    void openFiles(const QStringList& paths);
    void exitProgram();
    // "Receive from TNC…": the dialog and a start, or "Stop receiving".
    void receiveFromTnc();
    // Starts receiving without the dialog (the command line); ignored while
    // a reading or a reception runs. The folder is bytes, as the system names
    // it. False when nothing was started.
    bool startReceiving(const live::TncSource& source, const std::string& recordingFolder);
    void stopReceiving();
    // "Open Archive…": the Archive window over archiveLocation(), made on
    // first use and raised after.
    void openArchiveWindow();
    ArchiveWindow* archiveWindow() const;
    // The archive named on the command line (--archive), over the setting.
    void setArchiveLocation(const archive::ArchiveLocation& location);
    // The command line's, else the setting's, else the default file; none
    // when not even that has a place.
    std::optional<archive::ArchiveLocation> archiveLocation() const;
    // Reads the frames of an archived pass as a selection named name, as if
    // its log had been opened.
    void openArchivedLog(const QString& name, const QByteArray& log);
    ImportCommand& importCommand() const { return *m_importCommand; }
    bool isReading() const;
    bool isReceiving() const;

    // The parts, as the commands and tests find them.
    Session& session() const { return *m_session; }
    const StartupSettings& settings() const { return m_settings; }
    TelemetryTabs& tabs() const { return *m_tabs; }
    ReadingView& readingView() const;
    RecordDisplay& recordDisplay() const { return *m_recordDisplay; }
    HistoryChart& historyChart() const { return *m_chart; }
    StatusLine& statusLine() const { return *m_statusLine; }
    FileSelection& fileSelection() const { return *m_fileSelection; }
    ReceiveCommand& receiveCommand() const { return *m_receiveCommand; }
    // The client area, which snapshots capture, and the hidden canvas.
    QWidget* clientArea() const { return m_clientArea; }
    Canvas& canvas() const { return *m_canvas; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildClientArea(const QString& programDirectory);
    void placeBottomRow();
    void orderTabStops();
    void connectCommands();

    StartupSettings m_settings;

    QMenu* m_fileMenu = nullptr;
    QAction* m_openKissFileAction = nullptr;
    QAction* m_receiveAction = nullptr;
    QAction* m_importAction = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_openArchiveAction = nullptr;
    QAction* m_settingsAction = nullptr;
    QAction* m_writeCsvAction = nullptr;
    QAction* m_writeTlmAction = nullptr;
    QAction* m_infoAction = nullptr;

    QWidget* m_clientArea = nullptr;
    // Hands a larger window's extra room to the chart and the hex dump.
    RoomLayout m_roomLayout;
    TelemetryTabs* m_tabs = nullptr;
    Session* m_session = nullptr;
    HistoryChart* m_chart = nullptr;
    RecordDisplay* m_recordDisplay = nullptr;
    QPushButton* m_snapshotButton = nullptr;
    StatusLine* m_statusLine = nullptr;
    Canvas* m_canvas = nullptr;

    std::unique_ptr<FileSelection> m_fileSelection;
    std::unique_ptr<ReceiveCommand> m_receiveCommand;
    ImportCommand* m_importCommand = nullptr;

    std::optional<archive::ArchiveLocation> m_archiveLocation;
    QPointer<ArchiveWindow> m_archiveWindow;
    // While the window receives, the Archive window looks at the archive
    // again now and then: the reception writes into it.
    QTimer m_archiveRefresh;
};

} // namespace vantorel::ui
