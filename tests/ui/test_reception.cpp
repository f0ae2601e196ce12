// SPDX-License-Identifier: GPL-3.0-or-later
// Live reception through the real window, from a KISS server on the loopback
// interface: frames appear as they arrive, the record display follows the
// newest record only when the user is at the last one, and however the
// reception ends its recording reads back to the hex dump that was shown.
#include "tests/support/free_port.h"
#include "tests/support/window_fixture.h"
#include "tools/kiss_log_builder.h"
#include "ui/channel_rows.h"
#include "ui/custom_plot.h"
#include "ui/history_chart.h"
#include "ui/message_box.h"
#include "ui/receive_command.h"
#include "ui/receive_dialog.h"
#include "ui/status_line.h"
#include "ui/telemetry_tabs.h"
#include "ui/value_text.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace testsupport = vantorel::testsupport;

using testsupport::find;
using vantorel::ui::MainWindow;
using vantorel::ui::ReceiveSettings;

namespace {

constexpr int WaitMs = 10000;

QStringList shownLines(const MainWindow& window) {
    QStringList lines;
    const auto& dump = window.readingView().hexDump();
    for (int row = 0; row < dump.rowCount(); ++row) {
        lines.append(dump.data(dump.index(row)).toString());
    }
    return lines;
}

} // namespace

class TestReception final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void framesAppearAsTheyArrive();
    void recordingReadsBackAsShown_data();
    void recordingReadsBackAsShown();
    void followsNewestOnlyFromTheLast_data();
    void followsNewestOnlyFromTheLast();
    void burstArrivesWhole();
    void dialogStartsFromTheLastAnswers();
    void recordingThatCannotBeCreated();
    void sourceThatIsNoSerialDevice();
    void eachGroupShowsItsNewestRecord();
    void groupTimesShowTheirAge();
    void hexDumpFollowsFromTheEnd();
    void commandResultStaysReadable();
    void frameCountAgreesWithTheRecords();
    void nothingReceivedLeavesNoRecording();
    void timestampControlCharactersShownAsQuestionMarks_data();
    void timestampControlCharactersShownAsQuestionMarks();
    void exportsBesideARecordingOfAnyName_data();
    void exportsBesideARecordingOfAnyName();

private:
    // Starts the reception through the menu item with the scripted dialog's
    // answer, and takes the window's connection on the server's side.
    void startThroughMenu();
    QAction* receiveAction() const {
        return find<QAction>(*m_window, QStringLiteral("receiveAction"));
    }
    QAction* openAction() const {
        return find<QAction>(*m_window, QStringLiteral("openKissFileAction"));
    }
    QScrollBar* scroll() const {
        return find<QScrollBar>(*m_window, QStringLiteral("recordScrollBar"));
    }
    QString label(const QString& name) const { return find<QLabel>(*m_window, name)->text(); }
    void send(const QByteArray& bytes) {
        m_client->write(bytes);
        m_client->flush();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    ReceiveSettings m_answer;
    std::optional<ReceiveSettings> m_shownWith;
};

void TestReception::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The remembered answers go to a settings file of this test's own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       m_dir->filePath(QStringLiteral("config")));
    QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    m_window = testsupport::newWindow(m_dir->path());
    m_answer = ReceiveSettings{};
    m_answer.host = QStringLiteral("127.0.0.1");
    m_answer.port = m_server.serverPort();
    m_answer.recordingFolder = m_dir->filePath(QStringLiteral("recordings"));
    m_shownWith.reset();
    m_window->receiveCommand().setDialog(
        [this](QWidget*, const ReceiveSettings& initial) -> std::optional<ReceiveSettings> {
            m_shownWith = initial;
            return m_answer;
        });
}

void TestReception::cleanup() {
    m_window.reset();
    m_client = nullptr;
    m_server.close();
    m_dir.reset();
}

void TestReception::startThroughMenu() {
    receiveAction()->trigger();
    QVERIFY(m_window->isReceiving());
    QVERIFY(QTest::qWaitFor([&] { return m_server.hasPendingConnections(); }, WaitMs));
    m_client = m_server.nextPendingConnection();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_window->statusLine().fullText().contains(QStringLiteral("connected since ")), WaitMs);
}

// Each frame shows in the hex dump, the counts and the timestamp as it comes,
// also when a frame arrives in two pieces; the recording is the current file.
void TestReception::framesAppearAsTheyArrive() {
    startThroughMenu();
    QCOMPARE(receiveAction()->text(), QStringLiteral("Stop &receiving"));
    QVERIFY(!openAction()->isEnabled());
    const QString recording = m_window->session().currentFile();
    QVERIFY(recording.startsWith(m_answer.recordingFolder + QStringLiteral("/vantorel-")));
    QVERIFY(recording.endsWith(QStringLiteral(".kss")));
    QVERIFY(m_window->statusLine().fullText().startsWith(recording +
                                                         QStringLiteral(": connected since ")));
    QVERIFY(m_window->statusLine().toolTip().startsWith(
        recording + QStringLiteral(": connected to 127.0.0.1:")));

    const QByteArray first = QByteArray::fromStdString(testsupport::packetLog(1, 0, 0));
    send(first.left(first.size() - 5));
    // The timestamp frame is whole, the EPS frame not yet.
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("timestampLabel")).left(23),
                              QString::fromStdString(testsupport::timestampOf(0)), WaitMs);
    QCOMPARE(m_window->session().store().count(vantorel::core::ChannelGroup::Eps), 0);
    send(first.right(5));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->session().store().count(vantorel::core::ChannelGroup::Eps),
                              1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("recordCounter")), QStringLiteral("1/1"),
                              WaitMs);
    QCOMPARE(label(QStringLiteral("countsLabel")),
             QString::fromStdString(m_window->session().store().countsText()));
    QCOMPARE(m_window->readingView().hexDump().rowCount(),
             m_window->readingView().hexDump().lineCount());
    QCOMPARE(label(QStringLiteral("lineCountLabel")),
             u"Lines: " + QString::number(m_window->readingView().hexDump().lineCount()));
    QVERIFY(m_window->readingView().hexDump().lineCount() > 0);
    // The frame count shows in the narrow line itself, not only in its tooltip.
    QTRY_VERIFY2_WITH_TIMEOUT(m_window->statusLine().text().endsWith(QStringLiteral(", 1 frame")),
                              qPrintable(m_window->statusLine().text()), WaitMs);
}

void TestReception::recordingReadsBackAsShown_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("cutOff");
    QTest::newRow("stop receiving") << QStringLiteral("stop") << false;
    QTest::newRow("stop receiving mid-frame") << QStringLiteral("stop") << true;
    QTest::newRow("window closed mid-frame") << QStringLiteral("close") << true;
    QTest::newRow("connection lost mid-frame, then stop") << QStringLiteral("lost") << true;
}

// The recording holds every frame shown, a frame cut off by the end included,
// and reading it back gives the same hex dump and records.
void TestReception::recordingReadsBackAsShown() {
    QFETCH(QString, ending);
    QFETCH(bool, cutOff);
    startThroughMenu();
    const QByteArray log = QByteArray::fromStdString(testsupport::packetLog(4, 3, 2));
    send(cutOff ? log.left(log.size() - 7) : log);
    const int expectedStatus = cutOff ? 1 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(
        m_window->session().store().count(vantorel::core::ChannelGroup::Status), expectedStatus,
        WaitMs);
    const QString recording = m_window->session().currentFile();

    if (ending == u"lost") {
        m_client->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(
            m_window->statusLine().fullText().contains(QStringLiteral(": lost at ")), WaitMs);
        QCOMPARE(m_window->statusLine().outcome(), vantorel::ui::StatusLine::Outcome::Failure);
        // What happens next is what the narrow line must not cut off.
        QVERIFY2(m_window->statusLine().text().contains(QStringLiteral("retrying in ")),
                 qPrintable(m_window->statusLine().text()));
        QVERIFY(m_window->statusLine().toolTip().contains(QStringLiteral("lost 127.0.0.1:")));
        m_window->stopReceiving();
    } else if (ending == u"close") {
        m_window->close();
    } else {
        receiveAction()->trigger();
    }
    QVERIFY(!m_window->isReceiving());
    QCOMPARE(receiveAction()->text(), QStringLiteral("&Receive from TNC…"));
    QVERIFY(openAction()->isEnabled());
    if (ending != u"close") {
        QCOMPARE(m_window->statusLine().fullText(),
                 recording + QStringLiteral(" has been recorded"));
    }
    const QStringList shown = shownLines(*m_window);
    const std::string counts = m_window->session().store().countsText();
    m_window.reset();

    auto readBack = testsupport::newWindow(m_dir->path());
    readBack->openFiles({recording});
    QCOMPARE(shownLines(*readBack), shown);
    QCOMPARE(readBack->session().store().countsText(), counts);
}

void TestReception::followsNewestOnlyFromTheLast_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    QTest::newRow("at the last record: follows") << 3 << 5;
    QTest::newRow("at the first record: stays") << 1 << 1;
    QTest::newRow("in between: stays") << 2 << 2;
}

void TestReception::followsNewestOnlyFromTheLast() {
    QFETCH(int, position);
    QFETCH(int, expected);
    startThroughMenu();
    // Channel 6 is selected at the start: an EPS channel.
    QCOMPARE(m_window->session().selectedChannel(), 6);
    send(QByteArray::fromStdString(testsupport::packetLog(3, 0, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("recordCounter")), QStringLiteral("3/3"),
                              WaitMs);
    scroll()->setValue(position);
    send(QByteArray::fromStdString(testsupport::packetLog(2, 0, 0, 3)));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->session().store().count(vantorel::core::ChannelGroup::Eps),
                              5, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("recordCounter")),
                              QString::number(expected) + QStringLiteral("/5"), WaitMs);
    QCOMPARE(scroll()->value(), expected);
    QCOMPARE(scroll()->maximum(), 5);
    QCOMPARE(label(QStringLiteral("recordTimeLabel")),
             QString::fromLatin1(m_window->session()
                                     .store()
                                     .record(vantorel::core::ChannelGroup::Eps, expected)
                                     .timestamp.view()));
    // The chart takes the new records in, a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->historyChart().rowCount(), 5, WaitMs);
    QCOMPARE(m_window->historyChart().markedRow(), expected);
}

// A TNC flushing more than the socket buffers hold at once, and more records
// than the store keeps: every frame is shown, the newest records kept, and the
// status line says once that the oldest are no longer shown.
void TestReception::burstArrivesWhole() {
    startThroughMenu();
    constexpr int Packets = 12000;
    send(QByteArray::fromStdString(testsupport::packetLog(Packets, 0, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->receiveCommand().reception().state().frames, Packets,
                              WaitMs);
    QCOMPARE(m_window->readingView().hexDump().lineCount(), Packets);
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("recordCounter")), QStringLiteral("10000/10000"),
                              WaitMs);
    // The newest record is EPS packet 12000, stamped with the log's last time.
    QCOMPARE(label(QStringLiteral("recordTimeLabel")).left(23),
             QString::fromStdString(testsupport::timestampOf(Packets - 1)));
    QVERIFY(m_window->statusLine().fullText().contains(
        QStringLiteral("EPS: more than 10000 records; the oldest are no longer shown")));
}

// The dialog opens with the answers confirmed last, also in a new window.
void TestReception::dialogStartsFromTheLastAnswers() {
    m_answer.kind = ReceiveSettings::Kind::Tcp;
    m_answer.device = QStringLiteral("/dev/ttyUSB7");
    m_answer.baudRate = 19200;
    startThroughMenu();
    QVERIFY(m_shownWith);
    m_window->stopReceiving();
    m_window = testsupport::newWindow(m_dir->path());
    m_window->receiveCommand().setDialog(
        [this](QWidget*, const ReceiveSettings& initial) -> std::optional<ReceiveSettings> {
            m_shownWith = initial;
            return std::nullopt;
        });
    receiveAction()->trigger();
    QVERIFY(!m_window->isReceiving());
    QVERIFY(m_shownWith);
    QCOMPARE(m_shownWith->host, m_answer.host);
    QCOMPARE(m_shownWith->port, m_answer.port);
    QCOMPARE(m_shownWith->device, m_answer.device);
    QCOMPARE(m_shownWith->baudRate, m_answer.baudRate);
    QCOMPARE(m_shownWith->recordingFolder, m_answer.recordingFolder);
}

// A folder that is a file: the user is told, nothing is received, and the
// window stays ready for another try.
void TestReception::recordingThatCannotBeCreated() {
    const QString notAFolder = m_dir->filePath(QStringLiteral("plain-file"));
    QVERIFY(testsupport::writeFile(notAFolder, "x"));
    m_answer.recordingFolder = notAFolder;
    const vantorel::ui::MessageBoxRecorder boxes;
    receiveAction()->trigger();
    QVERIFY(!m_window->isReceiving());
    QCOMPARE(boxes.calls().size(), 1);
    QVERIFY(boxes.calls().front().text.contains(QStringLiteral("could not be created")));
    QVERIFY(
        m_window->statusLine().fullText().startsWith(notAFolder + QStringLiteral("/vantorel-")));
    QCOMPARE(m_window->statusLine().outcome(), vantorel::ui::StatusLine::Outcome::Failure);
    QCOMPARE(receiveAction()->text(), QStringLiteral("&Receive from TNC…"));
    QVERIFY(openAction()->isEnabled());
    QVERIFY(!QTest::qWaitFor([&] { return m_server.hasPendingConnections(); }, 200));
}

// A serial "device" that can never be one is refused at once, before a
// recording is made, rather than tried for ever.
void TestReception::sourceThatIsNoSerialDevice() {
    m_answer.kind = ReceiveSettings::Kind::Serial;
    m_answer.device = QStringLiteral("/dev/null");
    const vantorel::ui::MessageBoxRecorder boxes;
    receiveAction()->trigger();
    QVERIFY(!m_window->isReceiving());
    QCOMPARE(boxes.calls().size(), 1);
    QCOMPARE(boxes.calls().front().text,
             QStringLiteral("Cannot receive from /dev/null (9600 Bd): not a serial device.\n\n"
                            "Nothing is received; choose another TNC."));
    QCOMPARE(m_window->statusLine().fullText(),
             QStringLiteral("/dev/null (9600 Bd): not a serial device"));
    QCOMPARE(m_window->statusLine().outcome(), vantorel::ui::StatusLine::Outcome::Failure);
    QCOMPARE(receiveAction()->text(), QStringLiteral("&Receive from TNC…"));
    QVERIFY(!QDir(m_answer.recordingFolder).exists());
}

// Following live data, each group shows its own newest record with its own
// time; a group without a record in this session shows "—", never an earlier
// reading's value. Stepping back shows record n of each table again, and End
// returns to following.
void TestReception::eachGroupShowsItsNewestRecord() {
    using vantorel::core::ChannelCatalogue;
    using vantorel::core::ChannelGroup;
    // A file read before fills the slots that the session will not reach.
    const QString earlier = m_dir->filePath(QStringLiteral("earlier.kss"));
    QVERIFY(testsupport::writeFile(earlier, testsupport::packetLog(6, 6, 6, 100)));
    m_window->openFiles({earlier});
    startThroughMenu();
    const vantorel::core::TelemetryStore& store = m_window->session().store();
    const auto box = [&](int channel) {
        return find<QLineEdit>(*m_window, u"channelValue(" + QString::number(channel) + u')');
    };
    const auto shows = [&](int channel, int record) {
        const ChannelGroup group = ChannelCatalogue::groupOf(channel);
        return vantorel::ui::valueText(
            channel, store.record(group, record).values[static_cast<std::size_t>(channel)], '.');
    };
    const QString dash = QStringLiteral("\u2014");
    // Nothing yet in this session.
    for (const int channel : {0, 22, 30}) {
        QCOMPARE(box(channel)->text(), dash);
    }
    QCOMPARE(label(QStringLiteral("stateTimeLabel")), dash);

    send(QByteArray::fromStdString(testsupport::packetLog(5, 2, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(store.count(ChannelGroup::Radio), 2, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("recordCounter")), QStringLiteral("5/5"),
                              WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(box(22)->text(), shows(22, 2), WaitMs);
    QCOMPARE(box(0)->text(), shows(0, 5));
    QCOMPARE(box(6)->text(), shows(6, 5));
    QCOMPARE(box(30)->text(), dash);
    QCOMPARE(box(31)->text(), dash);
    // The times of the records shown: EPS record 5 and Radio record 2 of the
    // log, stamped 12:00:04 and 12:00:06 of a day long past.
    QVERIFY2(label(QStringLiteral("epsTimeLabel")).startsWith(QStringLiteral("12:00:04 UTC, ")),
             qPrintable(label(QStringLiteral("epsTimeLabel"))));
    QVERIFY(label(QStringLiteral("epsTimeLabel")).endsWith(QStringLiteral(" d ago")));
    QVERIFY(label(QStringLiteral("radioTimeLabel")).startsWith(QStringLiteral("12:00:06 UTC, ")));
    QCOMPARE(label(QStringLiteral("stateTimeLabel")), dash);
    QCOMPARE(label(QStringLiteral("recordTimeLabel")),
             QString::fromStdString(testsupport::timestampOf(4)));

    // Stepping back: record 1 of every table.
    scroll()->setValue(1);
    QCOMPARE(box(0)->text(), shows(0, 1));
    QCOMPARE(box(22)->text(), shows(22, 1));
    QCOMPARE(box(30)->text(), dash);
    QVERIFY(label(QStringLiteral("radioTimeLabel")).startsWith(QStringLiteral("12:00:05 UTC, ")));
    // Record 3 of the Radio table is the earlier file's: grey, and said so.
    scroll()->setValue(3);
    QCOMPARE(box(22)->text(), shows(22, 3));
    QCOMPARE(box(22)->toolTip(), QStringLiteral("no Radio record 3 in this reading"));
    QCOMPARE(label(QStringLiteral("radioTimeLabel")), dash);

    // End: following again, each group at its newest.
    scroll()->setFocus();
    QTest::keyClick(scroll(), Qt::Key_End);
    QCOMPARE(scroll()->value(), 5);
    QCOMPARE(box(22)->text(), shows(22, 2));
    QVERIFY(box(22)->toolTip().isEmpty());
    // A new Radio record is shown at once while following.
    send(QByteArray::fromStdString(testsupport::packetLog(0, 1, 0, 50)));
    QTRY_COMPARE_WITH_TIMEOUT(store.count(ChannelGroup::Radio), 3, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(box(22)->text(), shows(22, 3), WaitMs);
    QVERIFY(label(QStringLiteral("radioTimeLabel")).startsWith(QStringLiteral("12:00:50 UTC, ")));
}

// Frames without timestamps of the TNC carry the station's time: their age
// counts up while nothing new comes.
void TestReception::groupTimesShowTheirAge() {
    startThroughMenu();
    vantorel::tools::KissLogBuilder log;
    log.status(7);
    send(QByteArray::fromStdString(log.bytes()));
    QTRY_VERIFY_WITH_TIMEOUT(
        label(QStringLiteral("stateTimeLabel")).endsWith(QStringLiteral(" s ago")), WaitMs);
    const QString first = label(QStringLiteral("stateTimeLabel"));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d UTC, [01] s ago$"))
                 .match(first)
                 .hasMatch(),
             qPrintable(first));
    QTRY_VERIFY_WITH_TIMEOUT(label(QStringLiteral("stateTimeLabel")) != first, 3000);
    QCOMPARE(label(QStringLiteral("stateTimeLabel")).left(13), first.left(13));
}

// The hex dump follows the newest line while the user is at its end, and
// stays where the user scrolled to otherwise; its count has a label.
void TestReception::hexDumpFollowsFromTheEnd() {
    find<QTabWidget>(*m_window, QStringLiteral("tabs"))->setCurrentIndex(2);
    auto* view = find<QListView>(*m_window, QStringLiteral("hexDumpView"));
    startThroughMenu();
    send(QByteArray::fromStdString(testsupport::packetLog(60, 0, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("lineCountLabel")), QStringLiteral("Lines: 60"),
                              WaitMs);
    QScrollBar* bar = view->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), WaitMs);

    bar->setValue(3);
    send(QByteArray::fromStdString(testsupport::packetLog(20, 0, 0, 60)));
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("lineCountLabel")), QStringLiteral("Lines: 80"),
                              WaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), 3);

    bar->setValue(bar->maximum());
    send(QByteArray::fromStdString(testsupport::packetLog(20, 0, 0, 80)));
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("lineCountLabel")), QStringLiteral("Lines: 100"),
                              WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() == bar->maximum(), WaitMs);
    QVERIFY(view->indexAt(QPoint(2, view->viewport()->height() - 4)).row() >= 95);
}

// "Write CSV File" in the middle of a pass: its result stays in the status
// line while frames arrive, until the connection state takes over again.
void TestReception::commandResultStaysReadable() {
    startThroughMenu();
    m_window->statusLine().setHoldTime(std::chrono::milliseconds(1500));
    send(QByteArray::fromStdString(testsupport::packetLog(2, 0, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_window->statusLine().fullText().endsWith(QStringLiteral(", 2 frames")), WaitMs);
    find<QAction>(*m_window, QStringLiteral("writeCsvAction"))->trigger();
    const QString written = m_window->statusLine().fullText();
    QVERIFY2(written.endsWith(QStringLiteral(".csv has been written")), qPrintable(written));
    send(QByteArray::fromStdString(testsupport::packetLog(2, 0, 0, 2)));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->session().store().count(vantorel::core::ChannelGroup::Eps),
                              4, WaitMs);
    // Longer than the once-a-second update of the connection state.
    QTest::qWait(1200);
    QCOMPARE(m_window->statusLine().fullText(), written);
    QCOMPARE(m_window->statusLine().toolTip(), written);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_window->statusLine().fullText().endsWith(QStringLiteral(", 4 frames")), WaitMs);
    QVERIFY(m_window->statusLine().toolTip().endsWith(QStringLiteral(" with 4 frames")));
}

// Whenever the counts change, the status line's frame count says the same:
// every frame of the pass is a record, over a lost connection too.
void TestReception::frameCountAgreesWithTheRecords() {
    startThroughMenu();
    m_window->receiveCommand().reception().setSecondLength(std::chrono::milliseconds(50));
    auto* counts = find<QLabel>(*m_window, QStringLiteral("countsLabel"));
    QStringList disagreements;
    int checks = 0;
    const auto check = [&] {
        const QString line = m_window->statusLine().fullText();
        const QRegularExpressionMatch frames =
            QRegularExpression(QStringLiteral(", (\\d+) frames?$")).match(line);
        if (!frames.hasMatch()) {
            return;
        }
        int records = 0;
        for (const QString& part : counts->text().split(QStringLiteral(" | "))) {
            records += part.section(u' ', 1).toInt();
        }
        ++checks;
        if (frames.captured(1).toInt() != records) {
            disagreements << line + u" / " + counts->text();
        }
    };
    // Checks only while the test runs, not when the window ends.
    const QObject scope;
    connect(&m_window->receiveCommand().reception(), &vantorel::live::Reception::framesProcessed,
            &scope, check);
    int stamp = 0;
    for (int piece = 0; piece < 6; ++piece) {
        send(QByteArray::fromStdString(testsupport::packetLog(3, 2, 1, stamp)));
        stamp += 6;
        QTest::qWait(20);
    }
    QTRY_COMPARE_WITH_TIMEOUT(counts->text(), QStringLiteral("EPS: 18 | Radio: 12 | Status: 6"),
                              WaitMs);
    // A new connection goes on counting the session's frames.
    m_client->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(m_server.hasPendingConnections(), WaitMs);
    m_client = m_server.nextPendingConnection();
    QTRY_VERIFY_WITH_TIMEOUT(
        m_window->statusLine().fullText().contains(QStringLiteral("connected since")), WaitMs);
    send(QByteArray::fromStdString(testsupport::packetLog(1, 0, 0, stamp)));
    QTRY_COMPARE_WITH_TIMEOUT(counts->text(), QStringLiteral("EPS: 19 | Radio: 12 | Status: 6"),
                              WaitMs);
    QVERIFY(checks >= 2);
    QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join(u'\n')));
    QVERIFY(m_window->statusLine().fullText().endsWith(QStringLiteral(", 37 frames")));
}

// A reception that never reached its TNC leaves no empty recording and does
// not claim to have recorded anything.
void TestReception::nothingReceivedLeavesNoRecording() {
    m_answer.port = testsupport::freePort();
    QVERIFY(m_answer.port != 0);
    receiveAction()->trigger();
    QVERIFY(m_window->isReceiving());
    const QString recording = m_window->session().currentFile();
    QVERIFY(QFile::exists(recording));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->statusLine().fullText().contains(QStringLiteral("retrying")),
                             WaitMs);
    receiveAction()->trigger();
    QVERIFY(!m_window->isReceiving());
    QVERIFY(!QFile::exists(recording));
    const QString line = m_window->statusLine().fullText();
    QVERIFY2(!line.contains(QStringLiteral("has been recorded")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("nothing received")), qPrintable(line));
    QVERIFY(QDir(m_answer.recordingFolder).entryList(QDir::Files).isEmpty());
}

// A TNC's timestamp text may carry any bytes: every label that shows it
// shows its control characters as "?", and everything else as it came.
void TestReception::timestampControlCharactersShownAsQuestionMarks_data() {
    QTest::addColumn<QByteArray>("timestamp");
    QTest::addColumn<QString>("shown");
    QTest::newRow("terminal escape") << QByteArray("\x1b[2J2026-11-21 10:19:10 UTC")
                                     << QStringLiteral("?[2J2026-11-21 10:19:10 UTC");
    QTest::newRow("line breaks") << QByteArray("2026-11-21 10:19:10 UTC\r\n")
                                 << QStringLiteral("2026-11-21 10:19:10 UTC??");
    QTest::newRow("NUL, tab and DEL") << QByteArray("2026-11-21\x00 10:19\t10\x7f UTC", 25)
                                      << QStringLiteral("2026-11-21? 10:19?10? UTC");
    QTest::newRow("Latin-1 kept") << QByteArray("2026-11-21 10:19:10 UTC \xb0")
                                  << QStringLiteral("2026-11-21 10:19:10 UTC \u00b0");
}

void TestReception::timestampControlCharactersShownAsQuestionMarks() {
    QFETCH(QByteArray, timestamp);
    QFETCH(QString, shown);
    startThroughMenu();
    vantorel::tools::KissLogBuilder log;
    log.timestamp(timestamp.toStdString()).eps({});
    send(QByteArray::fromStdString(log.bytes()));
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("recordCounter")), QStringLiteral("1/1"),
                              WaitMs);

    QCOMPARE(label(QStringLiteral("timestampLabel")), shown);
    QCOMPARE(label(QStringLiteral("recordTimeLabel")), shown);
    const auto& rows = m_window->tabs().channelRows();
    QCOMPARE(rows.groupTimeLabel(vantorel::core::ChannelGroup::Eps)->text(), shown);
    // The chart draws live records at a pace of its own.
    QTRY_COMPARE_WITH_TIMEOUT(label(QStringLiteral("timeSpanLabel")), shown, WaitMs);
    const auto* plot = find<QCustomPlot>(*m_window, QStringLiteral("chart"));
    const QPoint row(static_cast<int>(plot->xAxis->coordToPixel(1)), plot->height() / 2);
    const QString toolTip = m_window->historyChart().toolTipAt(row);
    QVERIFY2(toolTip.startsWith(u"Record 1 \u00b7 " + shown + u" \u00b7 "), qPrintable(toolTip));
    QVERIFY(m_window->readingView()
                .hexDump()
                .data(m_window->readingView().hexDump().index(0))
                .toString()
                .startsWith(shown + u" | "));
}

// Folder names are bytes, and Qt's text for one in no valid UTF-8 encodes
// back to another name ("\xFF" comes back as "\xEF\xBF\xBD"). The exports of a
// live session go beside its recording all the same, not into a folder of
// that other name.
void TestReception::exportsBesideARecordingOfAnyName_data() {
    QTest::addColumn<QByteArray>("folderName");
    QTest::newRow("plain name") << QByteArray("passes");
    QTest::newRow("name in no valid UTF-8") << QByteArray("passes\xFF\xFE");
}

void TestReception::exportsBesideARecordingOfAnyName() {
    QFETCH(QByteArray, folderName);
    const QByteArray folder = QFile::encodeName(m_dir->path()) + '/' + folderName;
    const bool textKeepsTheName = QFile::encodeName(QFile::decodeName(folder)) == folder;
    QCOMPARE(textKeepsTheName, folderName == "passes");
    QVERIFY(m_window->startReceiving(
        vantorel::live::TcpEndpoint{QStringLiteral("127.0.0.1"), m_server.serverPort()},
        folder.toStdString()));
    QVERIFY(QTest::qWaitFor([&] { return m_server.hasPendingConnections(); }, WaitMs));
    m_client = m_server.nextPendingConnection();
    send(QByteArray::fromStdString(testsupport::packetLog(2, 1, 1)));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->session().store().count(vantorel::core::ChannelGroup::Eps),
                              2, WaitMs);
    const std::string recording = m_window->receiveCommand().reception().recordingFile();
    QCOMPARE(m_window->session().currentFileName(), recording);

    find<QAction>(*m_window, QStringLiteral("writeCsvAction"))->trigger();
    find<QAction>(*m_window, QStringLiteral("writeTlmAction"))->trigger();
    const std::string stem =
        recording.substr(0, recording.size() - std::string_view(".kss").size());
    for (const std::string& written : {stem + ".csv", stem + ".tlm"}) {
        struct stat status {};
        QVERIFY2(::stat(written.c_str(), &status) == 0 && status.st_size > 0, written.c_str());
    }
    QVERIFY2(m_window->statusLine().fullText().endsWith(QStringLiteral(".tlm has been written")),
             qPrintable(m_window->statusLine().fullText()));
    // Nothing went to the folder Qt's text would name. Qt lists such names as
    // text it cannot open again: counted, and removed, as bytes.
    std::vector<std::string> folders;
    for (const auto& entry :
         std::filesystem::directory_iterator(QFile::encodeName(m_dir->path()).toStdString())) {
        if (entry.is_directory()) {
            folders.push_back(entry.path().string());
        }
    }
    QCOMPARE(folders, std::vector<std::string>{folder.toStdString()});
    m_window->receiveCommand().stop();
    std::filesystem::remove_all(folder.toStdString());
}

QTEST_MAIN(TestReception)
#include "test_reception.moc"
