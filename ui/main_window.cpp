// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include "application_art.h"
#include "canvas.h"
#include "channel_rows.h"
#include "conf_ini.h"
#include "custom_plot.h"
#include "file_selection.h"
#include "hex_dump_model.h"
#include "hex_dump_view.h"
#include "history_chart.h"
#include "info_window.h"
#include "latin1.h"
#include "receive_command.h"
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
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace vantorel::ui {

namespace {

// A reading hands control to the event loop at most this often: often enough
// to keep the window responsive, rarely enough to read at the core's speed.
constexpr qint64 EventPassIntervalMs = 15;
// Reading the clock costs about as much as decoding a small frame; looking at
// it every 16 frames keeps the passes within a fraction of a millisecond of
// the interval.
constexpr int FramesPerClockLook = 16;

// Records coming in live redraw the chart at most ten times a second.
constexpr int LiveChartIntervalMs = 100;

// The channel a finished reading selects.
constexpr int FirstShownChannel = 6;

constexpr int ClientWidth = 9150;
constexpr int ClientHeight = 9750;

// PgUp and PgDn move the record scroll bar by this many records; a click in
// its track still moves one.
constexpr int RecordPageStep = 10;

// The widest text of the record counter, with room for the label's margins.
constexpr int RecordCounterPadding = 4;

// Where the package installs the sample pass, from the program's directory.
constexpr auto SamplePassFromProgram = u"../share/doc/vantorel/examples/vantorel-pass.kss";

} // namespace

char MainWindow::localeDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.front().unicode() <= 0xFF) {
        return static_cast<char>(point.front().toLatin1());
    }
    return '.';
}

MainWindow::MainWindow(const QString& programDirectory)
    : MainWindow(SettingsPlaces::programOnly(programDirectory)) {
}

MainWindow::MainWindow(const SettingsPlaces& places)
    : m_places(places)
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

MainWindow::~MainWindow() {
    // The recording is closed while the widgets the reception updates still
    // stand.
    disconnect(m_receiveCommand.get(), nullptr, this, nullptr);
    m_receiveCommand->stop();
}

void MainWindow::buildMenus() {
    const auto addAction = [](QMenu* menu, const QString& text, const QString& name,
                              const QKeySequence& shortcut) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        return action;
    };
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_openKissFileAction =
        addAction(m_fileMenu, QStringLiteral("&Open KISS File"),
                  QStringLiteral("openKissFileAction"), QKeySequence(Qt::CTRL | Qt::Key_O));
    m_openTextFileAction = addAction(m_fileMenu, QStringLiteral("Open &Text File"),
                                     QStringLiteral("openTextFileAction"), {});
    m_openTextFileAction->setEnabled(false);
    m_receiveAction = addAction(m_fileMenu, {}, QStringLiteral("receiveAction"),
                                QKeySequence(Qt::CTRL | Qt::Key_R));
    m_exitAction = addAction(m_fileMenu, QStringLiteral("E&xit"), QStringLiteral("exitAction"),
                             QKeySequence(Qt::CTRL | Qt::Key_Q));

    m_tlmFileMenu = menuBar()->addMenu(QStringLiteral("&TLM File"));
    m_tlmFileMenu->setObjectName(QStringLiteral("tlmFileMenu"));
    m_writeCsvAction =
        addAction(m_tlmFileMenu, QStringLiteral("Write &CSV File"),
                  QStringLiteral("writeCsvAction"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    m_writeTlmAction =
        addAction(m_tlmFileMenu, QStringLiteral("Write &TLM File"),
                  QStringLiteral("writeTlmAction"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));

    m_infoAction = menuBar()->addAction(QStringLiteral("&Info"));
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
    m_receiveCommand = std::make_unique<ReceiveCommand>(
        m_reader, m_store, m_currentFile,
        ReceiveCommand::Widgets{.window = this,
                                .receiveCommand = m_receiveAction,
                                .openCommand = m_openKissFileAction,
                                .statusLine = m_statusLine});
    orderTabStops();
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
    m_hexDumpView = new HexDumpView(hexdump);
    m_hexDumpView->setObjectName(QStringLiteral("hexDumpView"));
    m_hexDumpView->setModel(m_hexDump);
    m_hexDumpView->setPlaceholderText(emptyStartHint(m_places.programDirectory));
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
    m_statusLine = new StatusLine(m_clientArea);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_recordCounter =
        newLabel(m_clientArea, QStringLiteral("recordCounter"), Qt::AlignRight | Qt::AlignTop);

    // The counter must hold "10000/10000" in the window's font; it grows to the
    // left, into the status line, and the scroll bar stays where it is.
    QRect counter = twipsRect(7200, 9360, 735, 255);
    const int widest =
        m_recordCounter->fontMetrics().horizontalAdvance(QStringLiteral("10000/10000")) +
        RecordCounterPadding;
    if (widest > counter.width()) {
        counter.setLeft(counter.right() + 1 - widest);
    }
    m_recordCounter->setGeometry(counter);
    QRect status = twipsRect(600, 9360, 6375, 255);
    const int gap = twips(7200 - (600 + 6375));
    status.setRight(std::min(status.right(), counter.left() - gap - 1));
    m_statusLine->setGeometry(status);

    m_recordScrollBar = new QScrollBar(Qt::Horizontal, m_clientArea);
    m_recordScrollBar->setObjectName(QStringLiteral("recordScrollBar"));
    m_recordScrollBar->setRange(1, 32767);
    m_recordScrollBar->setValue(1);
    m_recordScrollBar->setSingleStep(1);
    m_recordScrollBar->setPageStep(1);
    // Positions passed while the thumb is dragged are not shown.
    m_recordScrollBar->setTracking(false);
    m_recordScrollBar->setFocusPolicy(Qt::StrongFocus);
    m_recordScrollBar->installEventFilter(this);
    placeTwips(m_recordScrollBar, 8040, 9360, 975, 255);
}

// Tab visits the widgets in reading order: the tabs and the page in front,
// the chart's mode box, then the bottom row. Widgets the user never sees take
// no focus.
void MainWindow::orderTabStops() {
    QList<QWidget*> chain{m_tabs};
    // The channel rows in the order they are seen: frame by frame, row by row.
    std::vector<std::pair<QPoint, int>> places;
    for (int i = 0; i < core::ChannelCount - 1; ++i) {
        QWidget* selector = m_channelRows->selector(i);
        places.emplace_back(selector->mapTo(m_clientArea, QPoint(0, 0)), i);
    }
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    for (const auto& [place, i] : places) {
        chain.append(m_channelRows->selector(i));
        chain.append(m_channelRows->valueBox(i));
    }
    chain.append(m_hexDumpView);
    chain.append(m_barModeCheck);
    chain.append(m_snapshotButton);
    chain.append(m_recordScrollBar);
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
    constexpr int Hidden = core::ChannelCount - 1;
    for (QWidget* unseen : {static_cast<QWidget*>(m_channelRows->selector(Hidden)),
                            static_cast<QWidget*>(m_channelRows->valueBox(Hidden))}) {
        unseen->setFocusPolicy(Qt::NoFocus);
    }
    if (auto* saveButton = findChild<QWidget*>(QStringLiteral("statusSaveButton"))) {
        saveButton->setFocusPolicy(Qt::NoFocus);
    }
}

// Every command of the menus and buttons is connected here.
void MainWindow::connectCommands() {
    connect(m_openKissFileAction, &QAction::triggered, this, &MainWindow::openKissFiles);
    connect(m_exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(m_receiveAction, &QAction::triggered, this, &MainWindow::receiveFromTnc);
    connect(m_fileMenu, &QMenu::aboutToShow, this,
            [this] { m_receiveAction->setEnabled(!isReading()); });
    connect(m_receiveCommand.get(), &ReceiveCommand::started, this, &MainWindow::receptionStarted);
    connect(m_receiveCommand.get(), &ReceiveCommand::framesProcessed, this,
            &MainWindow::applyPendingTexts);
    connect(m_receiveCommand.get(), &ReceiveCommand::stopped, this, [this] {
        applyPendingTexts();
        if (m_liveChartTimer.isActive()) {
            m_liveChartTimer.stop();
            drawLiveChart();
        }
    });
    m_liveChartTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    m_liveChartTimer.setTimerType(Qt::PreciseTimer);
    m_liveChartTimer.setInterval(LiveChartIntervalMs);
    connect(&m_liveChartTimer, &QTimer::timeout, this, &MainWindow::drawLiveChart);
    connect(m_channelRows, &ChannelRows::channelChosen, this, &MainWindow::selectChannel);
    connect(m_recordScrollBar, &QScrollBar::valueChanged, this, &MainWindow::showRecord);
    connect(m_barModeCheck, &QCheckBox::clicked, this, [this] { drawHistory(m_selectedChannel); });
    connect(m_historyChart, &HistoryChart::recordChosen, m_recordScrollBar, &QScrollBar::setValue);
    connect(m_writeCsvAction, &QAction::triggered, this, [this] { writeCsvFile(*this); });
    connect(m_writeTlmAction, &QAction::triggered, this, [this] { writeTlmFile(*this); });
    connect(m_infoAction, &QAction::triggered, this, [] { showInfo(); });
    connect(m_snapshotButton, &QPushButton::clicked, new SnapshotCommand(*this),
            &SnapshotCommand::saveSnapshot);
}

void MainWindow::applySettings() {
    const StartupSettings settings = loadStartupSettings(m_places);
    m_imageDirectory = settings.imageDirectory;
    m_imageDirectoryIsPictures = settings.imageDirectoryIsPictures;
    m_confFiles = settings.confFiles;
    m_snapshotButton->setVisible(settings.showSnapshotButton);
    m_canvas->hide();
    fitCanvas();
}

QString MainWindow::emptyStartHint(const QString& programDirectory) {
    QString hint = QStringLiteral("No log read yet.\n\nOpen one or more KISS logs with "
                                  "File \u2192 Open KISS File (Ctrl+O), or drop .kss files "
                                  "onto the window.");
    const QString sample =
        QDir::cleanPath(QDir(programDirectory).filePath(QString::fromUtf16(SamplePassFromProgram)));
    if (QFileInfo::exists(sample)) {
        hint += QStringLiteral("\n\nA sample pass to try: ") + sample;
    }
    return hint;
}

void MainWindow::fitCanvas() {
    m_canvas->fit(m_clientArea->size());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_clientArea && event->type() == QEvent::Resize) {
        fitCanvas();
    }
    if (watched == m_recordScrollBar && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The scroll bar inverts its keys along with its wheel; the arrows
        // keep their direction here.
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_PageUp:
            step = -RecordPageStep;
            break;
        case Qt::Key_PageDown:
            step = RecordPageStep;
            break;
        default:
            break;
        }
        if (step != 0 && key->modifiers() == Qt::NoModifier) {
            m_recordScrollBar->setValue(m_recordScrollBar->value() + step);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::exitProgram() {
    m_receiveCommand->stop();
    m_stopRequested = true;
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A reading in progress ends after its current frame and unwinds before
    // the program does. A reception shows what has arrived and closes its
    // recording; inside a burst it ends after the current frame.
    m_receiveCommand->stop();
    m_stopRequested = true;
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!isReading() && !isReceiving() && event->mimeData()->hasUrls()) {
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
    if (!isReceiving()) {
        m_fileSelection->openKissFiles();
    }
}

void MainWindow::openFiles(const QStringList& paths) {
    if (!isReceiving()) {
        m_fileSelection->openFiles(paths);
    }
}

void MainWindow::receiveFromTnc() {
    if (!isReading()) {
        m_receiveCommand->trigger();
    }
}

bool MainWindow::startReceiving(const live::TncSource& source, const QString& recordingFolder) {
    return !isReading() && m_receiveCommand->start(source, recordingFolder);
}

void MainWindow::stopReceiving() {
    m_receiveCommand->stop();
}

bool MainWindow::isReceiving() const {
    return m_receiveCommand->isReceiving();
}

bool MainWindow::wantsFrames() const {
    return m_receiveCommand->isReceiving();
}

void MainWindow::frameReceived(const core::ReceivedFrame& frame) {
    m_receiveCommand->frameReceived(frame);
}

// A fresh selection: the counts and the record display start at 0 on the
// channel in view, the first reading's channel if none was chosen yet.
void MainWindow::receptionStarted() {
    m_countsPending = true;
    m_groupsWithNewRecords.reset();
    m_groupsNotCharted.reset();
    const int channel = m_anySelection ? m_selectedChannel : FirstShownChannel;
    m_channelRows->switchOn(channel);
    selectChannel(channel);
    applyPendingTexts();
}

void MainWindow::drawLiveChart() {
    const auto group = static_cast<std::size_t>(core::ChannelCatalogue::groupOf(m_selectedChannel));
    if (!m_groupsNotCharted.test(group)) {
        return;
    }
    m_groupsNotCharted.reset();
    m_historyChart->redraw();
    ++m_liveChartDrawings;
}

bool MainWindow::isReading() const {
    return m_fileSelection->isReading();
}

void MainWindow::selectChannel(int channel) {
    m_anySelection = true;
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

void MainWindow::recordStored(core::ChannelGroup group, int /*slot*/) {
    m_countsPending = true;
    if (m_receiveCommand->isReceiving()) {
        m_groupsWithNewRecords.set(static_cast<std::size_t>(group));
        m_groupsNotCharted.set(static_cast<std::size_t>(group));
    }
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
        if (m_hexDumpView->isVisible()) {
            m_hexDumpView->layoutNow();
        }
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
    if (m_groupsWithNewRecords.any()) {
        m_groupsWithNewRecords.reset();
        m_recordDisplay->recordsAdded();
        if (!m_liveChartTimer.isActive()) {
            m_liveChartTimer.start();
        }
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
    return m_statusLine->fullText();
}

void MainWindow::setStatusLine(const QString& text) {
    m_statusLine->showMessage(text, StatusLine::Outcome::Success);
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
