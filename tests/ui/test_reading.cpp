// SPDX-License-Identifier: GPL-3.0-or-later
// A reading that hands control to the event loop: handlers run in between see
// consistent counts and labels, "Open KISS File" cannot start a second reading,
// and Exit or closing the window stops the reading after the current frame.
#include "tests/support/window_fixture.h"
#include "ui/hex_dump_model.h"
#include "ui/history_chart.h"
#include "ui/latin1.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace testsupport = vantorel::testsupport;
using vantorel::ui::latin1;

using testsupport::find;
using vantorel::core::ChannelGroup;

namespace {

// Each file gives 2 * PacketPairs hex dump lines, one per data frame. A line count that is a
// multiple of that value therefore falls on a file boundary.
constexpr int PacketPairs = 100000;
// Number of links to the one log. Four files give Files * 2 * PacketPairs lines in all.
constexpr int Files = 4;

// Timestamp, EPS and Radio packet, PacketPairs times: long enough for many
// event passes.
std::string longLog() {
    vantorel::tools::KissLogBuilder log;
    vantorel::tools::EpsFields eps;
    vantorel::tools::RadioFields radio;
    for (int n = 0; n < PacketPairs; ++n) {
        // The EPS and Radio words change with n, so consecutive frames differ. The timestamps
        // repeat every 3600 frames.
        eps.words[0] = static_cast<std::uint16_t>(n);
        radio.words[1] = static_cast<std::uint16_t>(n);
        log.timestamp(testsupport::timestampOf(n % 3600) + ";437.5 MHz").eps(eps).radio(radio);
    }
    return log.bytes();
}

} // namespace

class TestReading final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void handlersBetweenFramesSeeConsistentState();
    void hexDumpShowsLinesAtEveryPass();
    void closingTheWindowStopsTheReading();
    void exitStopsTheReading();

private:
    // Reads the logs; the handler runs, with its count, at every event pass
    // made while a file is half read.
    void readWithHandler(const std::function<void(int pass)>& handler);
    void verifyStoppedEarly();

    // Created once for the whole class. The long log is built in initTestCase and shared by every
    // test, while m_dir and m_window are renewed for each test.
    QTemporaryDir m_logs;
    QStringList m_paths;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<vantorel::ui::MainWindow> m_window;
};

void TestReading::initTestCase() {
    QVERIFY(m_logs.isValid());
    // One log under several names: a selection of Files files.
    const QString log = m_logs.filePath(QStringLiteral("log"));
    QVERIFY(testsupport::writeFile(log, longLog()));
    for (int i = 1; i <= Files; ++i) {
        m_paths.append(m_logs.filePath(QString::number(i) + u".kss"));
        // Links, rather than copies, keep only one copy of the large log on disk.
        QVERIFY(QFile::link(log, m_paths.back()));
    }
}

void TestReading::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = testsupport::newWindow(m_dir->path());
}

void TestReading::cleanup() {
    m_window.reset();
    m_dir.reset();
}

// A zero-interval timer fires at every event pass the reading allows. The handler is called only
// while a reading is running, with lines already shown, and not at a file boundary, so it runs
// only while a file is half read.
void TestReading::readWithHandler(const std::function<void(int)>& handler) {
    int pass = 0;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, [&] {
        const int lines = m_window->readingView().hexDump().lineCount();
        if (m_window->isReading() && lines > 0 && lines % (2 * PacketPairs) != 0) {
            handler(++pass);
        }
    });
    timer.start();
    // openFiles returns only when the reading ends, so the timer can only fire from the event
    // passes it makes.
    m_window->openFiles(m_paths);
    timer.stop();
    // A stopped reading must have made at least one pass, and a complete reading at least two.
    QVERIFY2(pass >= (m_window->readingView().stopRequested() ? 1 : 2),
             "the reading made too few event passes to test anything");
}

void TestReading::handlersBetweenFramesSeeConsistentState() {
    testsupport::ScriptedDialog dialog(*m_window);
    dialog.answer(QStringList{m_paths.front()});
    const auto* lineCountLabel = find<QLabel>(*m_window, QStringLiteral("lineCountLabel"));
    const auto* countsLabel = find<QLabel>(*m_window, QStringLiteral("countsLabel"));
    const auto* recordCounter = find<QLabel>(*m_window, QStringLiteral("recordCounter"));
    const QAbstractItemModel* list =
        find<QListView>(*m_window, QStringLiteral("hexDumpView"))->model();
    auto* open = find<QAction>(*m_window, QStringLiteral("openKissFileAction"));
    QStringList faults;

    readWithHandler([&](int pass) {
        const vantorel::core::TelemetryStore& store = m_window->session().store();
        const int lines = m_window->readingView().hexDump().lineCount();
        if (lineCountLabel->text() != u"Lines: " + QString::number(lines) ||
            list->rowCount() != lines) {
            faults << QStringLiteral("hex dump %1, lineCountLabel %2, list %3")
                          .arg(lines)
                          .arg(lineCountLabel->text())
                          .arg(list->rowCount());
        }
        if (countsLabel->text() != latin1(store.countsText())) {
            faults << QStringLiteral("countsLabel %1, store %2")
                          .arg(countsLabel->text(), latin1(store.countsText()));
        }
        // Every data frame is one packet, so lines and records agree.
        const std::int64_t records =
            store.count(ChannelGroup::Eps) + store.count(ChannelGroup::Radio) +
            store.droppedCount(ChannelGroup::Eps) + store.droppedCount(ChannelGroup::Radio);
        // Records are compared with lines only while the first file is being read.
        if (records != lines % (2 * PacketPairs) && lines < 2 * PacketPairs) {
            faults << QStringLiteral("%1 records for %2 lines").arg(records).arg(lines);
        }
        if (open->isEnabled()) {
            faults << QStringLiteral("Open KISS File enabled during a reading");
        }
        // On the first pass, Open is triggered while disabled, which must show no dialog (checked
        // at the end). Then channel selector 22 is clicked: the counter must show record 1 of the
        // Radio count, and the chart must hold that many rows.
        if (pass == 1) {
            open->trigger();
            find<QRadioButton>(*m_window, QStringLiteral("channelSelector(22)"))->click();
            const QString expected = u"1/" + latin1(store.countText(ChannelGroup::Radio));
            if (recordCounter->text() != expected ||
                m_window->historyChart().rowCount() != store.count(ChannelGroup::Radio)) {
                faults << QStringLiteral("recordCounter %1, expected %2")
                              .arg(recordCounter->text(), expected);
            }
        }
    });

    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QCOMPARE(dialog.shown(), 0);
    // Once the reading has ended, Open KISS File is enabled again.
    QVERIFY(open->isEnabled());
    QCOMPARE(m_window->readingView().hexDump().lineCount(), Files * 2 * PacketPairs);
    // The last selected path is current, so all files were read to the end.
    QCOMPARE(m_window->session().currentFile(), m_paths.back());
    QCOMPARE(recordCounter->text(), QStringLiteral("1/10000"));
}

void TestReading::hexDumpShowsLinesAtEveryPass() {
    find<QTabWidget>(*m_window, QStringLiteral("tabs"))->setCurrentIndex(2);
    auto* view = find<QListView>(*m_window, QStringLiteral("hexDumpView"));
    QStringList faults;
    readWithHandler([&](int pass) {
        // The view has laid out every line read so far: its scroll range, one
        // step a line, reaches the last of them, and the first is drawn at the top.
        const int lines = m_window->readingView().hexDump().lineCount();
        // Rows that fit in the viewport, from the first row's height. std::max keeps a zero height
        // from dividing by zero.
        const int rowsInView = view->viewport()->height() / std::max(1, view->sizeHintForRow(0));
        // With ScrollPerItem, the maximum is about the line count minus the rows in view, and one
        // row of slack covers a partly visible row. For example, 1000 lines with 20 rows in view
        // give a maximum near 980 and a reach of 1001, which is at least 1000.
        const int reach = view->verticalScrollBar()->maximum() + rowsInView + 1;
        if (view->verticalScrollMode() != QAbstractItemView::ScrollPerItem ||
            !view->indexAt(QPoint(2, 2)).isValid() || reach < lines) {
            faults << QStringLiteral("pass %1: %2 lines, the view reaches %3")
                          .arg(pass)
                          .arg(lines)
                          .arg(reach);
        }
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// After an early stop the window is hidden and no longer reading, and it shows fewer lines than
// one file holds. The first file is still current, and the selection still lists all four paths.
void TestReading::verifyStoppedEarly() {
    QVERIFY(m_window->readingView().stopRequested());
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->isReading());
    QVERIFY(m_window->readingView().hexDump().lineCount() < 2 * PacketPairs);
    QCOMPARE(m_window->session().currentFile(), m_paths.front());
    QCOMPARE(m_window->fileSelection().selectedPaths().paths(), m_paths);
}

void TestReading::closingTheWindowStopsTheReading() {
    int linesAtClose = -1;
    readWithHandler([&](int) {
        if (linesAtClose < 0) {
            // The window is closed on the first pass, and the line count is noted right after the
            // close.
            m_window->close();
            linesAtClose = m_window->readingView().hexDump().lineCount();
        }
    });
    verifyStoppedEarly();
    // The frame under way when the window closed is the last one.
    QVERIFY(m_window->readingView().hexDump().lineCount() <= linesAtClose + 1);
}

void TestReading::exitStopsTheReading() {
    int linesAtExit = -1;
    readWithHandler([&](int) {
        if (linesAtExit < 0) {
            // Exit is triggered on the first pass, and the line count is noted right after it.
            find<QAction>(*m_window, QStringLiteral("exitAction"))->trigger();
            linesAtExit = m_window->readingView().hexDump().lineCount();
        }
    });
    verifyStoppedEarly();
    QVERIFY(m_window->readingView().hexDump().lineCount() <= linesAtExit + 1);
}

QTEST_MAIN(TestReading)
#include "test_reading.moc"
