#include "main_window.h"

#include "application_art.h"
#include "canvas.h"
#include "channel_rows.h"
#include "conf_ini.h"
#include "custom_plot.h"
#include "file_selection.h"
#include "hex_dump_model.h"
#include "history_chart.h"
#include "info_window.h"
#include "latin1.h"
#include "record_display.h"
#include "snapshot_command.h"
#include "status_page.h"
#include "tab_page.h"
#include "twips.h"
#include "widget_helpers.h"
#include "window_style.h"
#include "write_csv_command.h"
#include "write_tlm_command.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

namespace vantorel::ui {

namespace {

// A reading hands control to the event loop at most this often: often enough
// to keep the window responsive, rarely enough to read at the core's speed.
constexpr qint64 EventPassIntervalMs = 15;
// Reading the clock costs about as much as decoding a small frame; looking at
// it every 16 frames keeps the passes within a fraction of a millisecond of
// the interval.
constexpr int FramesPerClockLook = 16;

constexpr int ClientWidth = 9150;
constexpr int ClientHeight = 9750;

} // namespace

char MainWindow::localeDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.front().unicode() <= 0xFF) {
        return static_cast<char>(point.front().toLatin1());
    }
    return '.';
}

MainWindow::MainWindow(const QString& programDirectory)
    : m_programDirectory(programDirectory.isEmpty() ? QCoreApplication::applicationDirPath()
                                                    : programDirectory)
    , m_reader(m_store, *this)
    , m_decimalSeparator(localeDecimalSeparator()) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vantorel Telemetry Decoder (QZ9ZQ)"));
    setWindowIcon(applicationIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setAcceptDrops(true);

    buildMenus();
    buildClientArea();
    connectCommands();
    applySettings();

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    centreOnScreen(this);
    m_sinceEventPass.start();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus() {
    const auto addAction = [](QMenu* menu, const QString& text, const QString& name) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        return action;
    };
    m_fileMenu = menuBar()->addMenu(QStringLiteral("File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_openKissFileAction = addAction(m_fileMenu, QStringLiteral("Open KISS File"),
                                     QStringLiteral("openKissFileAction"));
    m_openTextFileAction = addAction(m_fileMenu, QStringLiteral("Open Text File"),
                                     QStringLiteral("openTextFileAction"));
    m_openTextFileAction->setEnabled(false);
    m_exitAction = addAction(m_fileMenu, QStringLiteral("Exit"), QStringLiteral("exitAction"));

    m_tlmFileMenu = menuBar()->addMenu(QStringLiteral("TLM File"));
    m_tlmFileMenu->setObjectName(QStringLiteral("tlmFileMenu"));
    m_writeCsvAction = addAction(m_tlmFileMenu, QStringLiteral("Write CSV File"),
                                 QStringLiteral("writeCsvAction"));
    m_writeTlmAction = addAction(m_tlmFileMenu, QStringLiteral("Write TLM File"),
                                 QStringLiteral("writeTlmAction"));

    m_infoAction = menuBar()->addAction(QStringLiteral("Info"));
    m_infoAction->setObjectName(QStringLiteral("infoAction"));
}

void MainWindow::buildClientArea() {
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("clientArea"));
    m_clientArea->setFixedSize(twips(ClientWidth), twips(ClientHeight));
    QPalette background = m_clientArea->palette();
    background.setColor(QPalette::Window, colourFromBgr(WindowBackground));
    m_clientArea->setPalette(background);
    m_clientArea->setAutoFillBackground(true);
    m_clientArea->installEventFilter(this);
    setCentralWidget(m_clientArea);

    buildTabs();
    buildRecordLabels();
    buildChart();
    buildBottomRow();

    m_canvas = new Canvas(m_clientArea);
    m_canvas->setObjectName(QStringLiteral("canvas"));
    placeTwips(m_canvas, 12360, 360, 735, 375);

    m_historyChart =
        new HistoryChart(m_chartFrame, m_chart, m_barModeCheck, m_store, m_decimalSeparator);
    m_recordDisplay =
        std::make_unique<RecordDisplay>(m_store, m_selectedChannel, *m_channelRows, *m_historyChart,
                                        RecordDisplay::Widgets{.scrollBar = m_recordScrollBar,
                                                               .recordCounter = m_recordCounter,
                                                               .recordTime = m_recordTimeLabel},
                                        m_decimalSeparator);
    m_fileSelection = std::make_unique<FileSelection>(this, m_store, m_reader, *this, m_currentFile,
                                                      m_statusLine, m_openKissFileAction);
}

// The tab control with its pages "Telemetry", "Status" and "Hexdump".
void MainWindow::buildTabs() {
    m_tabs = new QTabWidget(m_clientArea);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    placeTwips(m_tabs, 120, 120, 8895, 4935);

    auto* telemetry = new TabPage(m_tabs, QStringLiteral("Telemetry"));
    m_channelRows = new ChannelRows(telemetry, m_clientArea);
    m_timestampLabel =
        newLabel(telemetry, QStringLiteral("timestampLabel"), Qt::AlignLeft | Qt::AlignTop);
    setBold(m_timestampLabel);
    telemetry->placeTwips(m_timestampLabel, 5280, 5640, 3375, 255);

    buildStatusPage(new TabPage(m_tabs, QStringLiteral("Status")));

    auto* hexdump = new TabPage(m_tabs, QStringLiteral("Hexdump"));
    m_hexDump = new HexDumpModel(this);
    m_hexDumpView = new QListView(hexdump);
    m_hexDumpView->setObjectName(QStringLiteral("hexDumpView"));
    m_hexDumpView->setFont(fixedPitchFont());
    m_hexDumpView->setUniformItemSizes(true);
    m_hexDumpView->setTextElideMode(Qt::ElideNone);
    m_hexDumpView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_hexDumpView->setModel(m_hexDump);
    hexdump->placeTwips(m_hexDumpView, 120, 600, 8655, 3000);
    m_lineCountLabel =
        newLabel(hexdump, QStringLiteral("lineCountLabel"), Qt::AlignRight | Qt::AlignTop);
    hexdump->placeTwips(m_lineCountLabel, 7920, 3720, 735, 255);
    m_tabs->setCurrentIndex(0);
}

// The selected record's time and the counts, between the tabs and the chart.
void MainWindow::buildRecordLabels() {
    m_recordTimeLabel =
        newLabel(m_clientArea, QStringLiteral("recordTimeLabel"), Qt::AlignLeft | Qt::AlignTop);
    setBold(m_recordTimeLabel);
    placeTwips(m_recordTimeLabel, 120, 5160, 5535, 255);
    m_countsLabel =
        newLabel(m_clientArea, QStringLiteral("countsLabel"), Qt::AlignRight | Qt::AlignTop);
    placeTwips(m_countsLabel, 5760, 5160, 3255, 255);
}

void MainWindow::buildChart() {
    m_chartFrame = new QGroupBox(m_clientArea);
    m_chartFrame->setObjectName(QStringLiteral("chartFrame"));
    setCaptionStyle(m_chartFrame, colourFromBgr(GreyText));
    placeTwips(m_chartFrame, 120, 5520, 8895, 3735);
    m_chart = new QCustomPlot(m_chartFrame);
    m_chart->setObjectName(QStringLiteral("chart"));
    m_chart->setToolTip(QStringLiteral("graphical value"));
    keepPlainText(m_chart);
    placeTwips(m_chart, 120, 240, 8655, 3375);
    m_barModeCheck = new QCheckBox(QStringLiteral("B"), m_chartFrame);
    m_barModeCheck->setObjectName(QStringLiteral("barModeCheck"));
    m_barModeCheck->setChecked(true);
    // The box is narrow; a tight gap keeps its caption in view.
    m_barModeCheck->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
    keepPlainText(m_barModeCheck);
    placeTwips(m_barModeCheck, 8280, 3360, 375, 255);
    m_barModeCheck->raise();
}

// The snapshot button, the status line, the record counter and the record
// scroll bar along the lower edge.
void MainWindow::buildBottomRow() {
    m_snapshotButton = new QPushButton(QStringLiteral("S"), m_clientArea);
    m_snapshotButton->setObjectName(QStringLiteral("snapshotButton"));
    placeTwips(m_snapshotButton, 120, 9360, 375, 255);
    m_statusLine =
        newLabel(m_clientArea, QStringLiteral("statusLine"), Qt::AlignLeft | Qt::AlignTop);
    setTextColour(m_statusLine, colourFromBgr(GreyText));
    placeTwips(m_statusLine, 600, 9360, 6375, 255);
    m_recordCounter =
        newLabel(m_clientArea, QStringLiteral("recordCounter"), Qt::AlignRight | Qt::AlignTop);
    placeTwips(m_recordCounter, 7200, 9360, 735, 255);
    m_recordScrollBar = new QScrollBar(Qt::Horizontal, m_clientArea);
    m_recordScrollBar->setObjectName(QStringLiteral("recordScrollBar"));
    m_recordScrollBar->setRange(1, 32767);
    m_recordScrollBar->setValue(1);
    m_recordScrollBar->setSingleStep(1);
    m_recordScrollBar->setPageStep(1);
    // Positions passed while the thumb is dragged are not shown.
    m_recordScrollBar->setTracking(false);
    placeTwips(m_recordScrollBar, 8040, 9360, 975, 255);
}

// Every command of the menus and buttons is connected here.
void MainWindow::connectCommands() {
    connect(m_openKissFileAction, &QAction::triggered, this, &MainWindow::openKissFiles);
    connect(m_exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(m_channelRows, &ChannelRows::channelChosen, this, &MainWindow::selectChannel);
    connect(m_recordScrollBar, &QScrollBar::valueChanged, this, &MainWindow::showRecord);
    connect(m_barModeCheck, &QCheckBox::clicked, this, [this] { drawHistory(m_selectedChannel); });
    connect(m_writeCsvAction, &QAction::triggered, this, [this] { writeCsvFile(*this); });
    connect(m_writeTlmAction, &QAction::triggered, this, [this] { writeTlmFile(*this); });
    connect(m_infoAction, &QAction::triggered, this, [] { showInfo(); });
    connect(m_snapshotButton, &QPushButton::clicked, new SnapshotCommand(*this),
            &SnapshotCommand::saveSnapshot);
}

void MainWindow::applySettings() {
    m_imageDirectory = m_programDirectory + u'/';
    const ConfSettings settings = readConfIni(m_programDirectory + u"/conf.ini");
    if (settings.imageDirectory) {
        m_imageDirectory = *settings.imageDirectory;
    }
    if (settings.showSnapshotButton) {
        m_snapshotButton->setVisible(*settings.showSnapshotButton);
    }
    m_canvas->hide();
    fitCanvas();
}

void MainWindow::fitCanvas() {
    m_canvas->fit(m_clientArea->size());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_clientArea && event->type() == QEvent::Resize) {
        fitCanvas();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::exitProgram() {
    m_stopRequested = true;
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A reading in progress ends after its current frame and unwinds before
    // the program does.
    m_stopRequested = true;
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!isReading() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // Read once the drop has completed, not inside the drag and drop exchange.
    QTimer::singleShot(0, this, [this, paths] { openFiles(paths); });
}

void MainWindow::openKissFiles() {
    m_fileSelection->openKissFiles();
}

void MainWindow::openFiles(const QStringList& paths) {
    m_fileSelection->openFiles(paths);
}

bool MainWindow::isReading() const {
    return m_fileSelection->isReading();
}

void MainWindow::selectChannel(int channel) {
    m_recordDisplay->selectChannel(channel);
}

void MainWindow::showRecord() {
    m_recordDisplay->showRecord();
}

void MainWindow::drawHistory(int channel) {
    m_historyChart->draw(channel);
}

void MainWindow::showTimestamp(std::string_view timestamp) {
    m_pendingTimestamp = std::string(timestamp);
}

void MainWindow::addHexDumpLine(std::string_view line) {
    m_hexDump->append(line);
    m_pendingLines = true;
    // Every data frame shows the counts, also one that stores nothing: after a
    // new selection's reset the label must not keep the previous selection's.
    m_countsPending = true;
}

void MainWindow::recordStored(core::ChannelGroup /*group*/, int /*slot*/) {
    m_countsPending = true;
}

void MainWindow::yieldToEvents() {
    if (++m_framesSinceClock < FramesPerClockLook) {
        return;
    }
    m_framesSinceClock = 0;
    if (m_sinceEventPass.elapsed() >= EventPassIntervalMs) {
        eventPass();
    }
}

void MainWindow::eventPass() {
    applyPendingTexts();
    QCoreApplication::processEvents();
    m_sinceEventPass.restart();
}

void MainWindow::applyPendingTexts() {
    if (m_pendingLines) {
        m_hexDump->announceNewLines();
        m_lineCountLabel->setText(QString::number(m_hexDump->lineCount()));
        m_pendingLines = false;
    }
    if (m_countsPending) {
        m_countsLabel->setText(latin1(m_store.countsText()));
        m_countsPending = false;
    }
    if (m_pendingTimestamp) {
        m_timestampLabel->setText(latin1(*m_pendingTimestamp));
        m_pendingTimestamp.reset();
    }
}

void MainWindow::fileFinished() {
    applyPendingTexts();
    if (m_stopRequested) {
        return;
    }
    m_channelRows->switchOn(6);
    selectChannel(6);
    showRecord();
}

QString MainWindow::statusLine() const {
    return m_statusLine->text();
}

void MainWindow::setStatusLine(const QString& text) {
    m_statusLine->setText(text);
}

QString MainWindow::channelCaption(int i) const {
    return m_channelRows->selector(i)->text();
}

QString MainWindow::channelValueText(int i) const {
    return m_channelRows->valueBox(i)->text();
}

QString MainWindow::channelUnit(int i) const {
    return m_channelRows->unitLabel(i)->text();
}

QWidget* MainWindow::clientArea() const {
    return m_clientArea;
}

QImage& MainWindow::canvasImage() {
    return m_canvas->image();
}

} // namespace vantorel::ui
