// SPDX-License-Identifier: GPL-3.0-or-later
// The window as an operator works it: shortcuts and menu mnemonics, the record
// scroll bar from the keyboard, a record counter wide enough for 10,000
// records, the status indicators' full texts, every byte of the hex dump
// reachable and copyable, the hint of an empty start, and a click on the chart
// choosing a record.
#include "tests/support/window_fixture.h"
#include "ui/custom_plot.h"
#include "ui/hex_dump_view.h"
#include "ui/info_window.h"
#include "ui/status_line.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace testsupport = vantorel::testsupport;

using testsupport::find;
using vantorel::core::ChannelGroup;
using vantorel::ui::HexDumpView;
using vantorel::ui::StatusLine;

class TestOperatorWindow final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shortcutsTriggerCommands_data();
    void shortcutsTriggerCommands();
    void ctrlQExits();
    void altOpensMenus_data();
    void altOpensMenus();
    void altIShowsInfo();
    void scrollBarKeys_data();
    void scrollBarKeys();
    void recordCounterHolds10000();
    void tabOrderEndsInTheBottomRow();
    void indicatorTextsAreToolTips();
    void everyByteOfTheHexDumpIsReachable();
    void hexDumpCopiesSelectedLines();
    void emptyStartHint();
    void chartClickChoosesRecord();
    void endShowsTheMarkerOfAZoomedChart();

private:
    QString readLog(const std::string& bytes);
    void activate();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<vantorel::ui::MainWindow> m_window;
};

// QtTest calls this before every test function and every data row, so each one starts with an
// empty window over a new, empty temporary directory.
void TestOperatorWindow::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = testsupport::newWindow(m_dir->path());
}

// The window is destroyed before the directory it was given, so the directory still exists while
// the window shuts down.
void TestOperatorWindow::cleanup() {
    m_window.reset();
    m_dir.reset();
}

// Writes the bytes as pass1.kss in the test directory and opens that file in the window. It
// returns the path, or an empty string if the write fails, in which case nothing is opened. The
// shortcut rows depend on the pass1 name, since they expect the status line to end in pass1.csv or
// pass1.tlm.
QString TestOperatorWindow::readLog(const std::string& bytes) {
    const QString path = m_dir->filePath(QStringLiteral("pass1.kss"));
    if (!testsupport::writeFile(path, bytes)) {
        return {};
    }
    m_window->openFiles({path});
    return path;
}

// Shortcuts and Alt mnemonics only reach an active window, so every test that sends keys to the
// window calls this first. It fails the test if the window does not become active.
void TestOperatorWindow::activate() {
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Each row gives a key sequence, the text the status line must end with afterwards, and how many
// times the scripted dialog must be shown. Only Ctrl+O is expected to ask for a file. The two
// write commands work on the log that is already open.
void TestOperatorWindow::shortcutsTriggerCommands_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("statusEnd");
    QTest::addColumn<int>("dialogs");
    QTest::newRow("Ctrl+O opens KISS files")
        << QKeySequence(Qt::CTRL | Qt::Key_O) << QStringLiteral("pass1.kss") << 1;
    QTest::newRow("Ctrl+Shift+C writes the CSV file")
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)
        << QStringLiteral("pass1.csv has been written") << 0;
    QTest::newRow("Ctrl+Shift+T writes the TLM file")
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)
        << QStringLiteral("pass1.tlm has been written") << 0;
}

void TestOperatorWindow::shortcutsTriggerCommands() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, statusEnd);
    QFETCH(int, dialogs);
    const QString log = readLog(testsupport::packetLog(3, 2, 1));
    // The dialog is scripted to answer with the same log path, so Ctrl+O reopens pass1.kss and the
    // status line ends with that name.
    testsupport::ScriptedDialog dialog(*m_window);
    dialog.answer(QStringList{log});
    // Opening the log may already have left pass1.kss at the end of the status line. Writing
    // "before" first makes the Ctrl+O row prove that the ending comes from the shortcut.
    m_window->statusLine().showMessage(QStringLiteral("before"));
    activate();

    QTest::keySequence(m_window.get(), keys);

    // For the write rows the expected count is 0, so a file dialog shown there fails the row.
    QCOMPARE(dialog.shown(), dialogs);
    QVERIFY2(m_window->statusLine().fullText().endsWith(statusEnd),
             qPrintable(m_window->statusLine().fullText()));
}

// No log is open here. Ctrl+Q must still set the reading view's stop request and hide the window.
void TestOperatorWindow::ctrlQExits() {
    activate();
    QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(m_window->readingView().stopRequested());
    QVERIFY(!m_window->isVisible());
}

// Each row pairs the letter pressed with Alt and the object name of the menu it must open.
void TestOperatorWindow::altOpensMenus_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << QStringLiteral("fileMenu");
    QTest::newRow("Alt+T") << int(Qt::Key_T) << QStringLiteral("tlmFileMenu");
}

void TestOperatorWindow::altOpensMenus() {
    QFETCH(int, key);
    QFETCH(QString, menu);
    activate();
    QTest::keyClick(m_window.get(), static_cast<Qt::Key>(key), Qt::AltModifier);
    auto* opened = find<QMenu>(*m_window, menu);
    // The popup may only become visible after further events are processed, so the check polls
    // with QTRY_VERIFY.
    QTRY_VERIFY(opened->isVisible());
    opened->close();
}

void TestOperatorWindow::altIShowsInfo() {
    activate();
    QTest::keyClick(m_window.get(), Qt::Key_I, Qt::AltModifier);
    // A QPointer is used so the final check can see the info window destroyed, not just hidden,
    // once close has been processed.
    QPointer<vantorel::ui::InfoWindow> info = vantorel::ui::InfoWindow::instance();
    QVERIFY(info);
    info->close();
    QTRY_VERIFY(info.isNull());
}

// With 57 records and the bar set to 20 before each key, the arrows step one record (21, 19) and
// the page keys step ten (30, 10). Home and End go to the first and last record, 1 and 57.
void TestOperatorWindow::scrollBarKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    QTest::newRow("Right") << int(Qt::Key_Right) << 21;
    QTest::newRow("Left") << int(Qt::Key_Left) << 19;
    QTest::newRow("PgDn, 10 records") << int(Qt::Key_PageDown) << 30;
    QTest::newRow("PgUp, 10 records") << int(Qt::Key_PageUp) << 10;
    QTest::newRow("Home") << int(Qt::Key_Home) << 1;
    QTest::newRow("End") << int(Qt::Key_End) << 57;
}

void TestOperatorWindow::scrollBarKeys() {
    QFETCH(int, key);
    QFETCH(int, position);
    readLog(testsupport::packetLog(57, 0, 0));
    auto* scroll = find<QScrollBar>(*m_window, QStringLiteral("recordScrollBar"));
    scroll->setValue(20);
    // The bar must accept keyboard focus for an operator to reach it with these keys.
    QCOMPARE(scroll->focusPolicy(), Qt::StrongFocus);

    QTest::keyClick(scroll, static_cast<Qt::Key>(key));

    QCOMPARE(scroll->value(), position);
    // A key step shows the record like any other change of position.
    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("recordCounter"))->text(),
             QString::number(position) + u"/57");
    // The chart marks the same record number as the bar and the counter, counted from 1.
    QCOMPARE(m_window->historyChart().markedRow(), position);
}

void TestOperatorWindow::recordCounterHolds10000() {
    // With 10000 records and the last one chosen, the counter reads 10000/10000. That text must
    // fit inside the label's contents rect without being clipped.
    readLog(testsupport::packetLog(10000, 0, 0));
    auto* scroll = find<QScrollBar>(*m_window, QStringLiteral("recordScrollBar"));
    scroll->setValue(10000);
    auto* counter = find<QLabel>(*m_window, QStringLiteral("recordCounter"));
    QCOMPARE(counter->text(), QStringLiteral("10000/10000"));
    QVERIFY(counter->fontMetrics().horizontalAdvance(counter->text()) <=
            counter->contentsRect().width());
    // The scroll bar keeps its place; the counter took its room from the
    // status line, which ends before it.
    QCOMPARE(scroll->geometry(), QRect(536, 624, 65, 17));
    QCOMPARE(counter->geometry().right(), 528);
    auto* status = find<QLabel>(*m_window, QStringLiteral("statusLine"));
    QVERIFY(status->geometry().right() < counter->geometry().left());
    QCOMPARE(status->geometry().left(), 40);
}

void TestOperatorWindow::tabOrderEndsInTheBottomRow() {
    auto* snapshot = find<QPushButton>(*m_window, QStringLiteral("snapshotButton"));
    auto* scroll = find<QScrollBar>(*m_window, QStringLiteral("recordScrollBar"));
    activate();
    snapshot->setFocus();
    // From the snapshot button, Tab must move to the record scroll bar.
    QTest::keyClick(snapshot, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), scroll);
    // The value boxes follow their option buttons; widgets never seen take no focus.
    find<QWidget>(*m_window, QStringLiteral("channelSelector(0)"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("channelValue(0)"));
    QCOMPARE(find<QWidget>(*m_window, QStringLiteral("channelValue(31)"))->focusPolicy(),
             Qt::NoFocus);
}

void TestOperatorWindow::indicatorTextsAreToolTips() {
    // Each of the 31 indicators carries its full label text as a tooltip, on both the text label
    // and its mark.
    for (int i = 0; i < 31; ++i) {
        auto* text = find<QLabel>(*m_window, QStringLiteral("indicatorText(%1)").arg(i));
        QVERIFY(text);
        QCOMPARE(text->toolTip(), text->text());
        QCOMPARE(find<QWidget>(*m_window, QStringLiteral("indicatorMark(%1)").arg(i))->toolTip(),
                 text->text());
    }
}

void TestOperatorWindow::everyByteOfTheHexDumpIsReachable() {
    // A short first and last line around a long one: the widest line decides.
    vantorel::tools::KissLogBuilder log;
    // Three data frames of 2, 120 and 3 bytes give three lines. The middle one is the longest.
    log.timestamp("2026-11-21 10:12:04 UTC;437.5 MHz").data(std::string(2, '\x01'));
    log.data(std::string(120, '\x42'));
    log.data(std::string(3, '\x01'));
    readLog(log.bytes());
    auto* tabs = find<QTabWidget>(*m_window, QStringLiteral("tabs"));
    // The hex dump's tab is made current and events are processed, so the view's width and scroll
    // range are laid out before anything is measured.
    tabs->setCurrentIndex(2);
    auto* view = find<HexDumpView>(*m_window, QStringLiteral("hexDumpView"));
    QCoreApplication::processEvents();

    QCOMPARE(view->model()->rowCount(), 3);
    const QString longest = view->model()->index(1, 0).data().toString();
    const int width = view->fontMetrics().horizontalAdvance(longest);
    // The check below only means something if the longest line is wider than the viewport. This
    // line guards that precondition.
    QVERIFY(width > view->viewport()->width());
    QScrollBar* bar = view->horizontalScrollBar();
    QVERIFY(bar->isVisible());
    // The bar's maximum is compared as pixels. At the maximum, the viewport shows up to maximum
    // plus its own width, and that must reach the full width of the line so its last byte can be
    // seen.
    QVERIFY2(bar->maximum() + view->viewport()->width() >= width,
             qPrintable(QStringLiteral("range %1 + %2 < %3")
                            .arg(bar->maximum())
                            .arg(view->viewport()->width())
                            .arg(width)));
}

void TestOperatorWindow::hexDumpCopiesSelectedLines() {
    // The clicks below go up to row 4, so the test relies on this log giving at least five lines.
    readLog(testsupport::packetLog(3, 1, 1));
    auto* tabs = find<QTabWidget>(*m_window, QStringLiteral("tabs"));
    tabs->setCurrentIndex(2);
    auto* view = find<HexDumpView>(*m_window, QStringLiteral("hexDumpView"));
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    const QAbstractItemModel* model = view->model();
    const auto line = [&](int row) {
        return model->index(row, 0).data().toString();
    };

    // Row 0, then Ctrl adds row 2, Shift stretches from there to row 4.
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(model->index(0, 0)).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(model->index(2, 0)).center());
    // Ctrl+Shift extends from the anchor set by the Ctrl click (row 2) to row 4 and keeps row 0
    // selected. A plain Shift click would drop row 0.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
                      view->visualRect(model->index(4, 0)).center());
    // The selected lines are joined in row order, and each one ends with a newline, including the
    // last.
    const QString expected = line(0) + u'\n' + line(2) + u'\n' + line(3) + u'\n' + line(4) + u'\n';
    QCOMPARE(view->selectedText(), expected);

    // The clipboard is cleared first, so a pass cannot come from an earlier copy.
    QGuiApplication::clipboard()->clear();
    activate();
    view->setFocus();
    QTest::keySequence(view, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);

    // The context menu holds the same command.
    QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(view->actions().contains(view->copyAction()));
    // The clipboard is cleared again, so the text that follows can only come from triggering the
    // action.
    QGuiApplication::clipboard()->clear();
    view->copyAction()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void TestOperatorWindow::emptyStartHint() {
    // Before any file is opened, the hex dump shows a placeholder naming the Open KISS File
    // command.
    auto* view = find<HexDumpView>(*m_window, QStringLiteral("hexDumpView"));
    // A hint, not a line: the list and its count stay empty.
    QVERIFY(view->placeholderText().contains(QStringLiteral("Open KISS File")));
    QCOMPARE(view->model()->rowCount(), 0);
    QVERIFY(find<QLabel>(*m_window, QStringLiteral("lineCountLabel"))->text().isEmpty());
    // The hint of this window must not name the sample file.
    QVERIFY(!view->placeholderText().contains(QStringLiteral("vantorel-pass.kss")));

    // Installed, the program lives in <prefix>/bin and the sample in
    // <prefix>/share/doc/vantorel/examples.
    QDir prefix(m_dir->path());
    QVERIFY(prefix.mkpath(QStringLiteral("bin")));
    QVERIFY(prefix.mkpath(QStringLiteral("share/doc/vantorel/examples")));
    const QString sample =
        prefix.filePath(QStringLiteral("share/doc/vantorel/examples/vantorel-pass.kss"));
    // The sample is written only so that it exists. The check looks only for its path in the hint.
    QVERIFY(testsupport::writeFile(sample, "x"));
    // Given the bin directory, the hint must contain the full path of the sample under the same
    // prefix.
    const QString hint =
        vantorel::ui::ReadingView::emptyStartHint(prefix.filePath(QStringLiteral("bin")));
    QVERIFY2(hint.contains(sample), qPrintable(hint));
}

void TestOperatorWindow::chartClickChoosesRecord() {
    readLog(testsupport::packetLog(40, 0, 0));
    auto* chart = find<QCustomPlot>(*m_window, QStringLiteral("chart"));
    // The click lands at the x pixel of record 23 (truncated to int), at mid-height of the axis
    // rect.
    const QPoint at(static_cast<int>(chart->xAxis->coordToPixel(23)),
                    chart->axisRect()->rect().center().y());
    QTest::mouseClick(chart, Qt::LeftButton, {}, at);
    // The record chosen by the click is polled for, in case it is applied in a later event pass.
    QTRY_COMPARE(find<QScrollBar>(*m_window, QStringLiteral("recordScrollBar"))->value(), 23);
    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("recordCounter"))->text(),
             QStringLiteral("23/40"));
    QCOMPARE(m_window->historyChart().markedRow(), 23);
}

// Zoomed into the first records, End takes the chart along to the last one,
// which its marker shows.
void TestOperatorWindow::endShowsTheMarkerOfAZoomedChart() {
    readLog(testsupport::packetLog(300, 0, 0));
    auto* chart = find<QCustomPlot>(*m_window, QStringLiteral("chart"));
    const QPointF at(chart->xAxis->coordToPixel(20), chart->axisRect()->rect().center().y());
    // The wheel event carries ten notches of 120 each, centred on record 20. The check after it
    // requires the visible upper bound to drop below 200, so the chart is zoomed in far from the
    // last record.
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120 * 10), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the wheel event synchronously, so the zoom has already happened on the
    // next line.
    QCoreApplication::sendEvent(chart, &wheel);
    vantorel::ui::HistoryChart& history = m_window->historyChart();
    QVERIFY(history.visibleUpper() < 200);
    auto* scroll = find<QScrollBar>(*m_window, QStringLiteral("recordScrollBar"));
    QTest::keyClick(scroll, Qt::Key_End);
    QCOMPARE(scroll->value(), 300);
    QCOMPARE(history.markedRow(), 300);
    // After End, the visible range must contain record 300 strictly inside it, so the marker at
    // 300 can be seen.
    QVERIFY(history.visibleLower() < 300 && history.visibleUpper() > 300);
}

QTEST_MAIN(TestOperatorWindow)
#include "test_operator_window.moc"
