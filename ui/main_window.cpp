// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include "application_art.h"
#include "archive_window.h"
#include "canvas.h"
#include "channel_rows.h"
#include "file_selection.h"
#include "hex_dump_view.h"
#include "history_chart.h"
#include "import_command.h"
#include "info_window.h"
#include "live/station_settings.h"
#include "reading_view.h"
#include "receive_command.h"
#include "record_display.h"
#include "session.h"
#include "settings_dialog.h"
#include "snapshot_command.h"
#include "status_line.h"
#include "tab_page.h"
#include "telemetry_tabs.h"
#include "twips.h"
#include "widget_helpers.h"
#include "window_style.h"
#include "write_csv_command.h"
#include "write_tlm_command.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace vantorel::ui {

namespace {

// The client area's least size and its size at start, in twips; eventFilter hands out only the
// room beyond it.
constexpr int ClientWidth = 9150;
constexpr int ClientHeight = 9750;

// The widest text of the record counter, with room for the label's margins.
constexpr int RecordCounterPadding = 4;
// How often the Archive window looks again while the window receives.
constexpr int ArchiveRefreshMs = 2000;

} // namespace

// Settings and the default image directory are sought in programDirectory alone.
MainWindow::MainWindow(const QString& programDirectory)
    : MainWindow(SettingsPlaces::programOnly(programDirectory)) {
}

MainWindow::MainWindow(const SettingsPlaces& places)
    : m_settings(loadStartupSettings(places)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vantorel Telemetry Decoder (QZ9ZQ)"));
    setWindowIcon(applicationIcon());
    // CustomizeWindowHint drops the platform's default decorations, so only the title, system menu
    // and the minimise, maximise and close buttons listed here appear.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setAcceptDrops(true);

    // The order matters: buildClientArea hands the menu actions to FileSelection and
    // ReceiveCommand, and connectCommands needs every part to exist.
    buildMenus();
    buildClientArea(places.programDirectory);
    connectCommands();

    // The form's size is the least the window takes, and its size at start.
    adjustSize();
    centreOnScreen(this);
}

MainWindow::~MainWindow() {
    // The recording is closed while the views the reception updates still
    // stand.
    m_receiveCommand->stop();
}

ReadingView& MainWindow::readingView() const {
    return m_tabs->readingView();
}

void MainWindow::buildMenus() {
    // An empty key sequence leaves the action without a shortcut.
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
    // No text is given here; the action is handed to ReceiveCommand in buildClientArea.
    m_receiveAction = addAction(m_fileMenu, {}, QStringLiteral("receiveAction"),
                                QKeySequence(Qt::CTRL | Qt::Key_R));
    m_importAction = addAction(m_fileMenu, QStringLiteral("&Import Logs into Archive…"),
                               QStringLiteral("importAction"), {});
    m_exitAction = addAction(m_fileMenu, QStringLiteral("E&xit"), QStringLiteral("exitAction"),
                             QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* tlmFileMenu = menuBar()->addMenu(QStringLiteral("&TLM File"));
    tlmFileMenu->setObjectName(QStringLiteral("tlmFileMenu"));
    m_writeCsvAction =
        addAction(tlmFileMenu, QStringLiteral("Write &CSV File"), QStringLiteral("writeCsvAction"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    m_writeTlmAction =
        addAction(tlmFileMenu, QStringLiteral("Write &TLM File"), QStringLiteral("writeTlmAction"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));

    QMenu* archiveMenu = menuBar()->addMenu(QStringLiteral("&Archive"));
    archiveMenu->setObjectName(QStringLiteral("archiveMenu"));
    m_openArchiveAction = addAction(archiveMenu, QStringLiteral("&Open Archive…"),
                                    QStringLiteral("openArchiveAction"),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    m_settingsAction =
        addAction(archiveMenu, QStringLiteral("&Settings…"), QStringLiteral("settingsAction"), {});

    // Info is a command on the menu bar itself, not an item of a menu.
    m_infoAction = menuBar()->addAction(QStringLiteral("&Info"));
    m_infoAction->setObjectName(QStringLiteral("infoAction"));
}

void MainWindow::buildClientArea(const QString& programDirectory) {
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("clientArea"));
    // The minimum keeps the window from shrinking below the form, so the room handed out in
    // eventFilter is never negative in practice.
    m_clientArea->setMinimumSize(twips(ClientWidth), twips(ClientHeight));
    QPalette background = m_clientArea->palette();
    background.setColor(QPalette::Window, colourFromBgr(WindowBackground));
    m_clientArea->setPalette(background);
    m_clientArea->setAutoFillBackground(true);
    // Resizes of the client area reach eventFilter, which spreads the extra room and refits the
    // canvas.
    m_clientArea->installEventFilter(this);
    setCentralWidget(m_clientArea);

    // What a larger window gives each part: the tabs (with the hex dump) the
    // upper half of the extra height, the chart the lower; the extra width
    // goes to both and to the status line. The rest keeps its size and its
    // distance from the nearest edges.
    using Share = Room::Share;
    m_tabs = new TelemetryTabs(m_clientArea, programDirectory);
    m_roomLayout.place(m_tabs, twipsRect(QRect(QPoint(120, 120), TabControlTwips)),
                       {.width = Share::All, .height = Share::Upper});
    // The parts are built in the order they need each other: the session takes the tabs' reading
    // view, the chart takes the session's store and decimal separator, and the record display
    // takes all three.
    m_session = new Session(m_tabs->readingView(), this);
    m_chart = new HistoryChart(m_session->store(), m_session->decimalSeparator(), m_clientArea);
    m_roomLayout.place(m_chart, twipsRect(120, 5520, 8895, 3735),
                       {.top = Share::Upper, .width = Share::All, .height = Share::Lower});
    m_recordDisplay = new RecordDisplay(*m_session, m_tabs->channelRows(), *m_chart, m_clientArea);
    m_roomLayout.place(m_recordDisplay->recordTimeLabel(), twipsRect(120, 5160, 5535, 255),
                       {.top = Share::Upper});
    m_roomLayout.place(m_recordDisplay->countsLabel(), twipsRect(5760, 5160, 3255, 255),
                       {.left = Share::All, .top = Share::Upper});

    m_snapshotButton = new QPushButton(QStringLiteral("S"), m_clientArea);
    m_snapshotButton->setObjectName(QStringLiteral("snapshotButton"));
    // Hidden unless the startup settings ask for it; it is still placed, so showing it needs no
    // layout step.
    m_snapshotButton->setVisible(m_settings.showSnapshotButton);
    m_roomLayout.place(m_snapshotButton, twipsRect(120, 9360, 375, 255), {.top = Share::All});
    m_statusLine = new StatusLine(m_clientArea);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    placeBottomRow();
    // Channel 31's row stays beyond the right edge.
    const ChannelRows& rows = m_tabs->channelRows();
    // The last channel's selector, value box and unit label move with the right edge, so a wider
    // window never pulls them into view.
    for (QWidget* unseen : {static_cast<QWidget*>(rows.selector(core::ChannelCount - 1)),
                            static_cast<QWidget*>(rows.valueBox(core::ChannelCount - 1)),
                            static_cast<QWidget*>(rows.unitLabel(core::ChannelCount - 1))}) {
        m_roomLayout.add(unseen, {.left = Share::All});
    }

    // The snapshot's drawing canvas: hidden, always the client area's size.
    m_canvas = new Canvas(m_clientArea);
    m_canvas->setObjectName(QStringLiteral("canvas"));
    m_canvas->hide();
    // Fitted now because eventFilter fits the canvas only on a resize.
    m_canvas->fit(m_clientArea->size());

    // Both commands hold the Open action and the status line, so they are made only after these
    // exist.
    m_fileSelection = std::make_unique<FileSelection>(this, *m_session, readingView(),
                                                      *m_statusLine, m_openKissFileAction);
    m_receiveCommand = std::make_unique<ReceiveCommand>(
        *m_session, readingView(),
        ReceiveCommand::Widgets{.window = this,
                                .receiveCommand = m_receiveAction,
                                .openCommand = m_openKissFileAction,
                                .statusLine = m_statusLine});
    // The tab order needs the chart's mode box, the snapshot button and the scroll bar, all made
    // above.
    orderTabStops();
}

// The status line, the record counter and the record scroll bar along the
// lower edge.
void MainWindow::placeBottomRow() {
    using Share = Room::Share;
    QLabel* counter = m_recordDisplay->recordCounter();
    // The counter must hold "10000/10000" in the window's font; it grows to the
    // left, into the status line, and the scroll bar stays where it is.
    QRect counterRect = twipsRect(7200, 9360, 735, 255);
    const int widest = counter->fontMetrics().horizontalAdvance(QStringLiteral("10000/10000")) +
                       RecordCounterPadding;
    if (widest > counterRect.width()) {
        counterRect.setLeft(counterRect.right() + 1 - widest);
    }
    m_roomLayout.place(counter, counterRect, {.left = Share::All, .top = Share::All});
    QRect status = twipsRect(600, 9360, 6375, 255);
    // The form's gap between the status line's right edge (600 + 6375) and the counter's left edge
    // (7200), kept after the counter grows.
    const int gap = twips(7200 - (600 + 6375));
    // The status line only ever shrinks to make way for a wider counter; it is never widened here.
    status.setRight(std::min(status.right(), counterRect.left() - gap - 1));
    m_roomLayout.place(m_statusLine, status, {.top = Share::All, .width = Share::All});
    m_roomLayout.place(m_recordDisplay->scrollBar(), twipsRect(8040, 9360, 975, 255),
                       {.left = Share::All, .top = Share::All});
}

// Tab visits the widgets in reading order: the tabs and the page in front,
// the chart's mode box, then the bottom row.
void MainWindow::orderTabStops() {
    // Each widget is linked to the one after it, so the chain runs through the tabs' own stops and
    // on to the bottom row.
    QList<QWidget*> chain = m_tabs->tabStops();
    chain.append({m_chart->barModeBox(), m_snapshotButton, m_recordDisplay->scrollBar()});
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

// Every command of the menus and buttons, and every part's news to the
// others, is connected here.
void MainWindow::connectCommands() {
    connect(m_openKissFileAction, &QAction::triggered, this, &MainWindow::openKissFiles);
    connect(m_exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(m_receiveAction, &QAction::triggered, this, &MainWindow::receiveFromTnc);
    // Checked each time the File menu opens, so the receive command is disabled while a file is
    // being read.
    connect(m_fileMenu, &QMenu::aboutToShow, this,
            [this] { m_receiveAction->setEnabled(!isReading()); });
    connect(m_writeCsvAction, &QAction::triggered, this,
            [this] { writeCsvFile(*m_session, *m_statusLine); });
    connect(m_writeTlmAction, &QAction::triggered, this,
            [this] { writeTlmFile(*m_session, m_tabs->channelRows(), *m_statusLine); });
    connect(m_infoAction, &QAction::triggered, this, [] { showInfo(); });
    connect(m_openArchiveAction, &QAction::triggered, this, &MainWindow::openArchiveWindow);
    connect(m_settingsAction, &QAction::triggered, this, [this] {
        auto* dialog = new SettingsDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    // Parented to the window and kept for its archiveChanged signal and the import trigger.
    m_importCommand = new ImportCommand(this);
    connect(m_importAction, &QAction::triggered, this, [this] {
        // Without any archive location the import silently does nothing.
        if (const auto location = archiveLocation()) {
            // The callsign is loaded at each import, so a changed station setting applies at once.
            m_importCommand->trigger(*location, live::StationSettings::load().callsign);
        }
    });
    connect(m_importCommand, &ImportCommand::archiveChanged, this, [this] {
        if (m_archiveWindow) {
            m_archiveWindow->archiveChanged();
        }
    });
    // Only the interval is set here; the timer runs solely while the session is live.
    m_archiveRefresh.setInterval(ArchiveRefreshMs);
    connect(&m_archiveRefresh, &QTimer::timeout, this, [this] {
        if (m_archiveWindow) {
            m_archiveWindow->archiveChanged();
        }
    });
    // The snapshot command is parented to the window and reached only through this connection; no
    // pointer to it is kept.
    connect(m_snapshotButton, &QPushButton::clicked,
            new SnapshotCommand(m_clientArea, *m_canvas, *m_statusLine, m_settings, this),
            &SnapshotCommand::saveSnapshot);

    ReadingView& reading = readingView();
    connect(&reading, &ReadingView::storeChanged, m_recordDisplay, &RecordDisplay::storeChanged);
    connect(&reading, &ReadingView::fileRead, m_recordDisplay, &RecordDisplay::showFileEnd);
    // Frames the reception has processed are shown in the reading view as they arrive.
    connect(&m_receiveCommand->reception(), &live::Reception::framesProcessed, &reading,
            &ReadingView::showPending);
    connect(m_receiveCommand.get(), &ReceiveCommand::started, m_recordDisplay,
            &RecordDisplay::startLive);
    // When a reception stops, the chart draws what is still waiting.
    connect(m_receiveCommand.get(), &ReceiveCommand::stopped, m_chart, &HistoryChart::drawPending);
    connect(m_session, &Session::liveChanged, &reading, &ReadingView::setFollowsNewLines);
    // New limits reach the chart, the record shown and an open Archive window alike.
    connect(m_session, &Session::limitsChanged, this, [this] {
        m_chart->setLimits(m_session->limits());
        m_recordDisplay->showRecord();
        if (m_archiveWindow) {
            m_archiveWindow->setLimits(m_session->limits());
        }
    });
    connect(m_session, &Session::liveChanged, this, [this](bool live) {
        live ? m_archiveRefresh.start() : m_archiveRefresh.stop();
        // The last frames of a reception are in the archive by now.
        if (!live && m_archiveWindow) {
            m_archiveWindow->archiveChanged();
        }
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Example: with the form at 610 × 650 px and the area at 700 × 640, the room given is 90 × 0,
    // since expandedTo clamps each side at zero.
    if (watched == m_clientArea && event->type() == QEvent::Resize) {
        const QSize form(twips(ClientWidth), twips(ClientHeight));
        m_roomLayout.give((m_clientArea->size() - form).expandedTo(QSize(0, 0)));
        m_canvas->fit(m_clientArea->size());
    }
    // The resize is only observed and is passed on unchanged.
    return QMainWindow::eventFilter(watched, event);
}

ArchiveWindow* MainWindow::archiveWindow() const {
    return m_archiveWindow;
}

void MainWindow::setArchiveLocation(const archive::ArchiveLocation& location) {
    m_archiveLocation = location;
    // The reception is given the same location, as text.
    m_receiveCommand->setArchiveLocation(QString::fromStdString(location.text()));
}

std::optional<archive::ArchiveLocation> MainWindow::archiveLocation() const {
    // The command line's location wins; a setting that is blank after trimming falls through to
    // the default.
    if (m_archiveLocation) {
        return m_archiveLocation;
    }
    const QString setting = live::ArchiveSettings::load().location.trimmed();
    if (!setting.isEmpty()) {
        return archive::ArchiveLocation::fromText(setting.toStdString());
    }
    return archive::ArchiveLocation::defaultLocation();
}

void MainWindow::openArchiveWindow() {
    // The window is built once and deletes itself on close; QPointer then turns null, so the next
    // open builds it anew over the location current at that time.
    if (!m_archiveWindow) {
        const auto location = archiveLocation();
        // Without a location, the failure is reported in the status line and no window is made.
        if (!location) {
            m_statusLine->showMessage(QStringLiteral("no archive: set its location in Settings"),
                                      StatusLine::Outcome::Failure);
            return;
        }
        m_archiveWindow = new ArchiveWindow(*location, m_session->limits(), this);
        m_archiveWindow->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_archiveWindow, &ArchiveWindow::passOpened, this, &MainWindow::openArchivedLog);
    }
    m_archiveWindow->show();
    m_archiveWindow->raise();
    m_archiveWindow->activateWindow();
}

void MainWindow::openArchivedLog(const QString& name, const QByteArray& log) {
    // Ignored without a message while a reading or a reception runs.
    if (isReceiving() || isReading()) {
        return;
    }
    // Named as a log of the documents folder, so the exports are
    // pass-20261121-101242.csv and .tlm there.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The path only names the selection and its exports; the log's bytes are passed along with it.
    m_fileSelection->openLog(folder + u'/' + name + u".kss", log);
}

void MainWindow::exitProgram() {
    // The reception and the reading are stopped before every window closes and the event loop
    // ends.
    m_receiveCommand->stop();
    readingView().requestStop();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A reading in progress ends after its current frame and unwinds before
    // the program does. A reception shows what has arrived and closes its
    // recording.
    m_receiveCommand->stop();
    // The close is always accepted; stopping only asks the reading to end.
    readingView().requestStop();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Refused while busy or for data without URLs, so no drop can follow.
    if (!isReading() && !isReceiving() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // URLs that are not local files are skipped; if none remain, the drop is not accepted.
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
    // Only a reception is checked here.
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
    // Triggering while a file is read does nothing.
    if (!isReading()) {
        m_receiveCommand->trigger();
    }
}

bool MainWindow::startReceiving(const live::TncSource& source, const std::string& recordingFolder) {
    // Short-circuit: start is not even called while a file is read.
    return !isReading() && m_receiveCommand->start(source, recordingFolder);
}

void MainWindow::stopReceiving() {
    m_receiveCommand->stop();
}

bool MainWindow::isReading() const {
    return m_fileSelection->isReading();
}

bool MainWindow::isReceiving() const {
    return m_receiveCommand->isReceiving();
}

} // namespace vantorel::ui
