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
#include "message_box.h"
#include "record_display.h"
#include "snapshot_command.h"
#include "status_page.h"
#include "tab_page.h"
#include "twips.h"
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
#include <QScreen>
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

QLabel* newLabel(QWidget* parent, const char16_t* name, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf16(name));
    label->setAlignment(alignment | Qt::AlignTop);
    return label;
}

} // namespace

char Form1::localeDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.front().unicode() <= 0xFF) {
        return static_cast<char>(point.front().toLatin1());
    }
    return '.';
}

Form1::Form1(const QString& programDirectory)
    : m_programDirectory(programDirectory.isEmpty() ? QCoreApplication::applicationDirPath()
                                                    : programDirectory)
    , m_reader(m_store, *this)
    , m_decimalSeparator(localeDecimalSeparator()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantorel Telemetry Decoder (QZ9ZQ)"));
    setWindowIcon(ApplicationIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setAcceptDrops(true);

    buildMenus();
    buildClientArea();
    connectCommands();
    InitMainWindow();

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    centreOnScreen();
    m_sinceEventPass.start();
}

Form1::~Form1() = default;

void Form1::buildMenus() {
    MnuFile = menuBar()->addMenu(QStringLiteral("File"));
    MnuFile->setObjectName(QStringLiteral("MnuFile"));
    MnuOpenKissFile = MnuFile->addAction(QStringLiteral("Open KISS File"));
    MnuOpenKissFile->setObjectName(QStringLiteral("MnuOpenKissFile"));
    MenuTextFileOpen = MnuFile->addAction(QStringLiteral("Open Text File"));
    MenuTextFileOpen->setObjectName(QStringLiteral("MenuTextFileOpen"));
    MenuTextFileOpen->setEnabled(false);
    MenuFileExit = MnuFile->addAction(QStringLiteral("Exit"));
    MenuFileExit->setObjectName(QStringLiteral("MenuFileExit"));

    MnuTLMFile = menuBar()->addMenu(QStringLiteral("TLM File"));
    MnuTLMFile->setObjectName(QStringLiteral("MnuTLMFile"));
    WriteCSVFile = MnuTLMFile->addAction(QStringLiteral("Write CSV File"));
    WriteCSVFile->setObjectName(QStringLiteral("WriteCSVFile"));
    WriteTLMFile = MnuTLMFile->addAction(QStringLiteral("Write TLM File"));
    WriteTLMFile->setObjectName(QStringLiteral("WriteTLMFile"));

    MnuInfo = menuBar()->addAction(QStringLiteral("Info"));
    MnuInfo->setObjectName(QStringLiteral("MnuInfo"));
}

void Form1::buildClientArea() {
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    m_clientArea->setFixedSize(twips(ClientWidth), twips(ClientHeight));
    QPalette background = m_clientArea->palette();
    background.setColor(QPalette::Window, colourFromBgr(WindowBackground));
    m_clientArea->setPalette(background);
    m_clientArea->setAutoFillBackground(true);
    m_clientArea->installEventFilter(this);
    setCentralWidget(m_clientArea);

    SSTab1 = new QTabWidget(m_clientArea);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    placeTwips(SSTab1, 120, 120, 8895, 4935);

    auto* telemetry = new TabPage(SSTab1, QStringLiteral("Telemetry"));
    m_rows = new ChannelRows(telemetry, m_clientArea);
    Label5 = newLabel(telemetry, u"Label5");
    setBold(Label5);
    telemetry->placeTwips(Label5, 5280, 5640, 3375, 255);

    auto* status = new TabPage(SSTab1, QStringLiteral("Status"));
    m_statusPage = std::make_unique<StatusPage>(status);

    auto* hexdump = new TabPage(SSTab1, QStringLiteral("Hexdump"));
    m_hexDump = new HexDumpModel(this);
    List4 = new QListView(hexdump);
    List4->setObjectName(QStringLiteral("List4"));
    List4->setFont(fixedPitchFont());
    List4->setUniformItemSizes(true);
    List4->setTextElideMode(Qt::ElideNone);
    List4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List4->setModel(m_hexDump);
    hexdump->placeTwips(List4, 120, 600, 8655, 3000);
    Label1 = newLabel(hexdump, u"Label1", Qt::AlignRight);
    hexdump->placeTwips(Label1, 7920, 3720, 735, 255);
    SSTab1->setCurrentIndex(0);

    Label6 = newLabel(m_clientArea, u"Label6");
    setBold(Label6);
    placeTwips(Label6, 120, 5160, 5535, 255);
    Label3 = newLabel(m_clientArea, u"Label3", Qt::AlignRight);
    placeTwips(Label3, 5760, 5160, 3255, 255);

    Frame1 = new QGroupBox(m_clientArea);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    setCaptionStyle(Frame1, colourFromBgr(GreyText));
    placeTwips(Frame1, 120, 5520, 8895, 3735);
    MSChart1 = new QCustomPlot(Frame1);
    MSChart1->setObjectName(QStringLiteral("MSChart1"));
    MSChart1->setToolTip(QStringLiteral("graphical value"));
    keepPlainText(MSChart1);
    placeTwips(MSChart1, 120, 240, 8655, 3375);
    Check1 = new QCheckBox(QStringLiteral("B"), Frame1);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    // The box is narrow; a tight gap keeps its caption in view.
    Check1->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
    keepPlainText(Check1);
    placeTwips(Check1, 8280, 3360, 375, 255);
    Check1->raise();

    Command1 = new QPushButton(QStringLiteral("S"), m_clientArea);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 120, 9360, 375, 255);
    Label2 = newLabel(m_clientArea, u"Label2");
    setTextColour(Label2, colourFromBgr(GreyText));
    placeTwips(Label2, 600, 9360, 6375, 255);
    Label9 = newLabel(m_clientArea, u"Label9", Qt::AlignRight);
    placeTwips(Label9, 7200, 9360, 735, 255);
    HScroll1 = new QScrollBar(Qt::Horizontal, m_clientArea);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setRange(1, 32767);
    HScroll1->setValue(1);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(1);
    // Positions passed while the thumb is dragged are not shown.
    HScroll1->setTracking(false);
    placeTwips(HScroll1, 8040, 9360, 975, 255);

    Picture2 = new Canvas(m_clientArea);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    placeTwips(Picture2, 12360, 360, 735, 375);

    m_chart = new HistoryChart(Frame1, MSChart1, Check1, m_store, m_decimalSeparator);
    m_display = std::make_unique<RecordDisplay>(m_store, m_selectedChannel, *m_rows, *m_chart,
                                                HScroll1, Label9, Label6, m_decimalSeparator);
    m_fileSelection = std::make_unique<FileSelection>(this, m_store, m_reader, *this, m_currentFile,
                                                      Label2, MnuOpenKissFile);
}

// Every command of the menus and buttons is connected here.
void Form1::connectCommands() {
    connect(MnuOpenKissFile, &QAction::triggered, this, &Form1::OpenKissFiles);
    connect(MenuFileExit, &QAction::triggered, this, &Form1::ExitProgram);
    connect(m_rows, &ChannelRows::channelChosen, this, &Form1::Option10_Click);
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
    connect(Check1, &QCheckBox::clicked, this, [this] { DrawChart(m_selectedChannel); });
    connect(WriteCSVFile, &QAction::triggered, this, [this] { WriteCsvFile(*this); });
    connect(WriteTLMFile, &QAction::triggered, this, [this] { WriteTlmFile(*this); });
    connect(MnuInfo, &QAction::triggered, this, [] { ShowInfo(); });
    connect(Command1, &QPushButton::clicked, new SnapshotCommand(*this),
            &SnapshotCommand::SaveSnapshot);
}

void Form1::InitMainWindow() {
    m_imageDirectory = m_programDirectory + u'/';
    const ConfSettings settings = readConfIni(m_programDirectory + u"/conf.ini");
    if (settings.imageDirectory) {
        m_imageDirectory = *settings.imageDirectory;
    }
    if (settings.showSnapshotButton) {
        Command1->setVisible(*settings.showSnapshotButton);
    }
    Picture2->hide();
    Picture2->fit(m_clientArea->size());
}

void Form1::FitCanvas() {
    Picture2->fit(m_clientArea->size());
}

void Form1::centreOnScreen() {
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - rect().center());
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_clientArea && event->type() == QEvent::Resize) {
        FitCanvas();
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::ExitProgram() {
    m_stopRequested = true;
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event) {
    // A reading in progress ends after its current frame and unwinds before
    // the program does.
    m_stopRequested = true;
    event->accept();
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (!isReading() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void Form1::dropEvent(QDropEvent* event) {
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
    QTimer::singleShot(0, this, [this, paths] { OpenFiles(paths); });
}

void Form1::OpenKissFiles() {
    m_fileSelection->OpenKissFiles();
}

void Form1::OpenFiles(const QStringList& paths) {
    m_fileSelection->OpenFiles(paths);
}

bool Form1::isReading() const {
    return m_fileSelection->isReading();
}

void Form1::Option10_Click(int k) {
    m_display->Option10_Click(k);
}

void Form1::HScroll1_Change() {
    m_display->HScroll1_Change();
}

void Form1::DrawChart(int k) {
    m_chart->DrawChart(k);
}

void Form1::ShowTimestamp(std::string_view timestamp) {
    m_pendingTimestamp = std::string(timestamp);
}

void Form1::AddHexDumpLine(std::string_view line) {
    m_hexDump->append(line);
    m_pendingLines = true;
}

void Form1::ShowCounts(std::string_view /*countsText*/) {
    m_countsPending = true;
}

void Form1::YieldToEvents() {
    if (++m_framesSinceClock < FramesPerClockLook) {
        return;
    }
    m_framesSinceClock = 0;
    if (m_sinceEventPass.elapsed() >= EventPassIntervalMs) {
        eventPass();
    }
}

void Form1::eventPass() {
    applyPendingTexts();
    QCoreApplication::processEvents();
    m_sinceEventPass.restart();
}

void Form1::applyPendingTexts() {
    if (m_pendingLines) {
        m_hexDump->announceNewLines();
        Label1->setText(QString::number(m_hexDump->lineCount()));
        m_pendingLines = false;
    }
    if (m_countsPending) {
        Label3->setText(latin1(m_store.countsText()));
        m_countsPending = false;
    }
    if (m_pendingTimestamp) {
        Label5->setText(latin1(*m_pendingTimestamp));
        m_pendingTimestamp.reset();
    }
}

void Form1::FileFinished() {
    applyPendingTexts();
    if (m_stopRequested) {
        return;
    }
    m_rows->switchOn(6);
    Option10_Click(6);
    HScroll1_Change();
}

void Form1::ShowMessage(std::string_view text) {
    showMessageBox(this, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QString Form1::statusLine() const {
    return Label2->text();
}

void Form1::setStatusLine(const QString& text) {
    Label2->setText(text);
}

QString Form1::channelCaption(int i) const {
    return m_rows->Option10(i)->text();
}

QString Form1::channelValueText(int i) const {
    return m_rows->Text10(i)->text();
}

QString Form1::channelUnit(int i) const {
    return m_rows->Label10(i)->text();
}

QWidget* Form1::clientArea() const {
    return m_clientArea;
}

QImage& Form1::canvasImage() {
    return Picture2->image();
}

} // namespace vantorel::ui
