// Form1, the main window: the client area of 610 x 650 pixels with the tab
// control (channel rows, status indicators, hex dump), the record labels, the
// history chart, the scroll bar and the snapshot button, under the menus that
// start the commands.
//
// The window owns the record store, the KISS reader and the state the commands
// share (CurrentFile, SelectedChannel, ImageDirectory), and it is the reader's
// listener. A reading hands control to the event loop between frames, so the
// user can work while it runs; the texts a reading changes (hex dump, counts,
// timestamp, line count) are brought up to date before every event pass, so
// whatever runs in that pass sees them exactly as they stand after the last
// frame.
#pragma once

#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace vantorel::ui {

class Canvas;
class ChannelRows;
class FileSelection;
class HexDumpModel;
class HistoryChart;
class RecordDisplay;
class StatusPage;

class Form1 final : public QMainWindow, public core::ReaderListener {
    Q_OBJECT

public:
    // The user's locale decides the decimal separator of every value text.
    static char localeDecimalSeparator();

    // programDirectory is where conf.ini is looked for and the default image
    // directory; empty means the directory that holds the program.
    explicit Form1(const QString& programDirectory = {});
    Q_DISABLE_COPY_MOVE(Form1)
    ~Form1() override;

    // ReaderListener
    void ShowTimestamp(std::string_view timestamp) override;
    void AddHexDumpLine(std::string_view line) override;
    void ShowCounts(std::string_view countsText) override;
    void YieldToEvents() override;
    void FileFinished() override;
    void ShowMessage(std::string_view text) override;
    bool StopRequested() const override { return m_stopRequested; }

    // Commands and handlers.
    void OpenKissFiles();
    // Reads the files as one selection, as "Open KISS File" does after its
    // dialog; ignored while a reading runs.
    void OpenFiles(const QStringList& paths);
    void ExitProgram();
    void Option10_Click(int k);
    void HScroll1_Change();
    void DrawChart(int k);

    // What the commands share.
    const core::TelemetryStore& store() const { return m_store; }
    const QString& CurrentFile() const { return m_currentFile; }
    const QString& ImageDirectory() const { return m_imageDirectory; }
    std::int16_t SelectedChannel() const { return m_selectedChannel; }
    char decimalSeparator() const { return m_decimalSeparator; }
    bool isReading() const;

    // The status line Label2.
    QString statusLine() const;
    void setStatusLine(const QString& text);
    // The texts of channel i's row: caption (Option10), value (Text10), unit (Label10).
    QString channelCaption(int i) const;
    QString channelValueText(int i) const;
    QString channelUnit(int i) const;
    // The client area, which snapshots capture, and Picture2's image.
    QWidget* clientArea() const;
    QImage& canvasImage();

    FileSelection& fileSelection() { return *m_fileSelection; }
    const HexDumpModel& hexDump() const { return *m_hexDump; }
    const HistoryChart& historyChart() const { return *m_chart; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildClientArea();
    void connectCommands();
    void InitMainWindow();
    void FitCanvas();
    void centreOnScreen();
    void applyPendingTexts();
    void eventPass();

    QString m_programDirectory;
    core::TelemetryStore m_store;
    core::KissReader m_reader;
    QString m_currentFile;
    QString m_imageDirectory;
    std::int16_t m_selectedChannel = 0;
    char m_decimalSeparator;

    bool m_stopRequested = false;
    QElapsedTimer m_sinceEventPass;
    int m_framesSinceClock = 0;
    std::optional<std::string> m_pendingTimestamp;
    // The decoder's counts text is always the store's own; Label3 takes it from
    // the store at the next pass instead of a copy per frame.
    bool m_countsPending = false;
    bool m_pendingLines = false;

    // Menus.
    QMenu* MnuFile = nullptr;
    QAction* MnuOpenKissFile = nullptr;
    QAction* MenuTextFileOpen = nullptr;
    QAction* MenuFileExit = nullptr;
    QMenu* MnuTLMFile = nullptr;
    QAction* WriteCSVFile = nullptr;
    QAction* WriteTLMFile = nullptr;
    QAction* MnuInfo = nullptr;

    // Client area.
    QWidget* m_clientArea = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QLabel* Label5 = nullptr;
    QListView* List4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label3 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QCustomPlot* MSChart1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label9 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    Canvas* Picture2 = nullptr;

    HexDumpModel* m_hexDump = nullptr;
    ChannelRows* m_rows = nullptr;
    std::unique_ptr<StatusPage> m_statusPage;
    HistoryChart* m_chart = nullptr;
    std::unique_ptr<RecordDisplay> m_display;
    std::unique_ptr<FileSelection> m_fileSelection;
};

} // namespace vantorel::ui
