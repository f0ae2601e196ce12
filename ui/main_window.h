// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the client area of 610 x 650 pixels with the tab control
// (channel rows, status indicators, hex dump), the record labels, the history
// chart, the record scroll bar and the snapshot button, under the menus that
// start the commands.
//
// The window owns the record store, the KISS reader and the state the commands
// share (the current file, the selected channel, the image directory), and it
// is the reader's listener. A reading hands control to the event loop between
// frames, so the user can work while it runs; the texts a reading changes (hex
// dump, counts, timestamp, line count) are brought up to date before every
// event pass, so whatever runs in that pass sees them exactly as they stand
// after the last frame. A live reception feeds the same reader and is shown
// the same way; its new records also move the record display and, at most ten
// times a second, redraw the chart.
#pragma once

#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"
#include "live/reception.h"
#include "startup_settings.h"
#include "status_line.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace vantorel::ui {

class Canvas;
class ChannelRows;
class FileSelection;
class HexDumpModel;
class HexDumpView;
class HistoryChart;
class ReceiveCommand;
class RecordDisplay;

class MainWindow final : public QMainWindow, public core::ReaderListener {
    Q_OBJECT

public:
    // The user's locale decides the decimal separator of every value text.
    static char localeDecimalSeparator();

    // conf.ini and the default image directory from the places given (by
    // default the program's directory, then the user's configuration folder).
    explicit MainWindow(const SettingsPlaces& places = SettingsPlaces::standard());
    // A window configured from programDirectory alone (a portable build, tests).
    explicit MainWindow(const QString& programDirectory);
    Q_DISABLE_COPY_MOVE(MainWindow)
    ~MainWindow() override;

    // ReaderListener
    void showTimestamp(std::string_view timestamp) override;
    void addHexDumpLine(std::string_view line) override;
    void recordStored(core::ChannelGroup group, int slot) override;
    void yieldToEvents() override;
    void fileFinished() override;
    bool stopRequested() const override { return m_stopRequested; }
    bool wantsFrames() const override;
    void frameReceived(const core::ReceivedFrame& frame) override;

    // Commands and handlers.
    void openKissFiles();
    // Reads the files as one selection, as "Open KISS File" does after its
    // dialog; ignored while a reading runs.
    void openFiles(const QStringList& paths);
    void exitProgram();
    // "Receive from TNC…": the dialog and a start, or "Stop receiving".
    void receiveFromTnc();
    // Starts receiving without the dialog (the command line); ignored while
    // a reading or a reception runs. False when nothing was started.
    bool startReceiving(const live::TncSource& source, const QString& recordingFolder);
    void stopReceiving();
    bool isReceiving() const;
    void selectChannel(int channel);
    // Shows the records at the scroll bar's position.
    void showRecord();
    void drawHistory(int channel);

    // What the commands share.
    const core::TelemetryStore& store() const { return m_store; }
    const QString& currentFile() const { return m_currentFile; }
    const QString& imageDirectory() const { return m_imageDirectory; }
    // The default image directory is the user's pictures folder, which a
    // snapshot makes when it is missing.
    bool imageDirectoryIsPictures() const { return m_imageDirectoryIsPictures; }
    // The conf.ini files read at start-up, in the order applied.
    const QStringList& confFiles() const { return m_confFiles; }
    std::int16_t selectedChannel() const { return m_selectedChannel; }
    char decimalSeparator() const { return m_decimalSeparator; }
    bool isReading() const;

    // The status line's full text, and a plain text for it.
    QString statusLine() const;
    void setStatusLine(const QString& text);
    StatusLine& statusLineWidget() { return *m_statusLine; }
    // The texts of channel i's row: caption, value box and unit.
    QString channelCaption(int i) const;
    QString channelValueText(int i) const;
    QString channelUnit(int i) const;
    // The client area, which snapshots capture, and the hidden canvas's image.
    QWidget* clientArea() const;
    QImage& canvasImage();

    FileSelection& fileSelection() { return *m_fileSelection; }
    ReceiveCommand& receiveCommand() { return *m_receiveCommand; }
    // How many times the chart has been drawn for records that came in live.
    int liveChartDrawings() const { return m_liveChartDrawings; }
    const HexDumpModel& hexDump() const { return *m_hexDump; }
    const HistoryChart& historyChart() const { return *m_historyChart; }
    HistoryChart& historyChart() { return *m_historyChart; }

    // The hint the empty hex-dump list shows; it names the sample pass when
    // it is installed beside the program.
    static QString emptyStartHint(const QString& programDirectory);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildClientArea();
    void buildTabs();
    void buildRecordLabels();
    void buildChart();
    void buildBottomRow();
    void orderTabStops();
    void connectCommands();
    void applySettings();
    void fitCanvas();
    void applyPendingTexts();
    void eventPass();
    void receptionStarted();
    void drawLiveChart();

    SettingsPlaces m_places;
    core::TelemetryStore m_store;
    core::KissReader m_reader;
    QString m_currentFile;
    QString m_imageDirectory;
    bool m_imageDirectoryIsPictures = false;
    QStringList m_confFiles;
    std::int16_t m_selectedChannel = 0;
    char m_decimalSeparator;

    bool m_stopRequested = false;
    QElapsedTimer m_sinceEventPass;
    int m_framesSinceClock = 0;
    std::optional<std::string> m_pendingTimestamp;
    // The decoder's counts text is always the store's own; the counts label
    // takes it from the store at the next pass instead of a copy per frame.
    bool m_countsPending = false;
    bool m_pendingLines = false;
    // The groups that took records live since the record display last
    // caught up, and since the chart was last drawn.
    std::bitset<core::GroupCount> m_groupsWithNewRecords;
    std::bitset<core::GroupCount> m_groupsNotCharted;
    // New records redraw the chart at most this often: a burst of thousands
    // of frames a second would otherwise spend its time drawing.
    QTimer m_liveChartTimer;
    int m_liveChartDrawings = 0;
    bool m_anySelection = false;

    // Menus.
    QMenu* m_fileMenu = nullptr;
    QAction* m_openKissFileAction = nullptr;
    QAction* m_openTextFileAction = nullptr;
    QAction* m_receiveAction = nullptr;
    QAction* m_exitAction = nullptr;
    QMenu* m_tlmFileMenu = nullptr;
    QAction* m_writeCsvAction = nullptr;
    QAction* m_writeTlmAction = nullptr;
    QAction* m_infoAction = nullptr;

    // Client area.
    QWidget* m_clientArea = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_timestampLabel = nullptr;
    HexDumpView* m_hexDumpView = nullptr;
    QLabel* m_lineCountLabel = nullptr;
    QLabel* m_recordTimeLabel = nullptr;
    QLabel* m_countsLabel = nullptr;
    QGroupBox* m_chartFrame = nullptr;
    QCustomPlot* m_chart = nullptr;
    QCheckBox* m_barModeCheck = nullptr;
    QPushButton* m_snapshotButton = nullptr;
    StatusLine* m_statusLine = nullptr;
    QLabel* m_recordCounter = nullptr;
    QScrollBar* m_recordScrollBar = nullptr;
    Canvas* m_canvas = nullptr;

    HexDumpModel* m_hexDump = nullptr;
    ChannelRows* m_channelRows = nullptr;
    HistoryChart* m_historyChart = nullptr;
    std::unique_ptr<RecordDisplay> m_recordDisplay;
    std::unique_ptr<FileSelection> m_fileSelection;
    std::unique_ptr<ReceiveCommand> m_receiveCommand;
};

} // namespace vantorel::ui
