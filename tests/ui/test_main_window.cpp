// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as it starts, and the hex dump, counts and timestamp it shows
// after a reading.
#include "core/channel_catalogue.h"
#include "tests/support/window_fixture.h"
#include "ui/hex_dump_model.h"
#include "ui/history_chart.h"
#include "ui/latin1.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport = vantorel::testsupport;
using vantorel::ui::latin1;

using testsupport::find;

// Each test function gets its own main window over its own temporary folder, so state such as the
// hex dump's rows never carries over between functions.
class TestMainWindow final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void window();
    void menus();
    void startState();
    void channelRows();
    void hiddenWidgets();
    void readingFillsHexDumpAndLabels();
    void extraRoomGoesToChartAndHexDump();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<vantorel::ui::MainWindow> m_window;
};

// The folder's path is handed to the window; `startState` expects it back, with a trailing slash,
// as the image directory.
void TestMainWindow::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = testsupport::newWindow(m_dir->path());
}

// The window goes first, so it is destroyed while the folder it was given still exists.
void TestMainWindow::cleanup() {
    m_window.reset();
    m_dir.reset();
}

void TestMainWindow::window() {
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Vantorel Telemetry Decoder (QZ9ZQ)"));
    // 610 by 650 is the form's client area; the geometry checks below and in `hiddenWidgets` rest
    // on this size.
    QCOMPARE(m_window->clientArea()->size(), QSize(610, 650));
    QCOMPARE(m_window->centralWidget(), m_window->clientArea());
    // It opens at the form's size, which is also the least it takes.
    QCOMPARE(m_window->minimumSize(), m_window->size());
    QVERIFY(m_window->maximumWidth() > m_window->width());
    QVERIFY(m_window->maximumHeight() > m_window->height());
    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));

    auto* tabs = find<QTabWidget>(*m_window, QStringLiteral("tabs"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Telemetry"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Status"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Hexdump"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->geometry(), QRect(8, 8, 593, 329));
}

void TestMainWindow::menus() {
    const QList<QAction*> bar = m_window->menuBar()->actions();
    // The fourth entry, Info, is an action on the bar itself rather than a menu, hence the check
    // that it has none.
    QCOMPARE(bar.size(), 4);
    // Alt and the underlined letter open each menu.
    QCOMPARE(bar[0]->text(), QStringLiteral("&File"));
    QCOMPARE(bar[1]->text(), QStringLiteral("&TLM File"));
    QCOMPARE(bar[2]->text(), QStringLiteral("&Archive"));
    QCOMPARE(bar[3]->text(), QStringLiteral("&Info"));
    QCOMPARE(bar[3]->objectName(), QStringLiteral("infoAction"));
    QVERIFY(!bar[3]->menu());

    QCOMPARE(bar[0]->menu()->objectName(), QStringLiteral("fileMenu"));
    QCOMPARE(bar[1]->menu()->objectName(), QStringLiteral("tlmFileMenu"));
    // One expected menu item: the menu it belongs to (0 File, 1 TLM File, 2 Archive), its object
    // name, its text with the mnemonic marker, whether it is enabled and its shortcut.
    struct Item {
        int menu;
        const char16_t* name;
        const char16_t* text;
        bool enabled;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {0, u"openKissFileAction", u"&Open KISS File", true, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {0, u"receiveAction", u"&Receive from TNC…", true, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {0, u"importAction", u"&Import Logs into Archive…", true, QKeySequence()},
        {0, u"exitAction", u"E&xit", true, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {1, u"writeCsvAction", u"Write &CSV File", true,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {1, u"writeTlmAction", u"Write &TLM File", true,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
        {2, u"openArchiveAction", u"&Open Archive…", true,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {2, u"settingsAction", u"&Settings…", true, QKeySequence()},
    };
    QList<QAction*> fileItems = bar[0]->menu()->actions();
    QList<QAction*> tlmItems = bar[1]->menu()->actions();
    QList<QAction*> archiveItems = bar[2]->menu()->actions();
    QCOMPARE(fileItems.size(), 4);
    QCOMPARE(tlmItems.size(), 2);
    QCOMPARE(archiveItems.size(), 2);
    // Each item takes the next unused action of its menu, so the table must list every menu's
    // items in menu order; the size checks above leave no room for separators.
    int index[3] = {0, 0, 0};
    for (const Item& item : items) {
        QList<QAction*>& menu = item.menu == 0   ? fileItems
                                : item.menu == 1 ? tlmItems
                                                 : archiveItems;
        QAction* action = menu[index[item.menu]++];
        QCOMPARE(action->objectName(), QString::fromUtf16(item.name));
        QCOMPARE(action->text(), QString::fromUtf16(item.text));
        QCOMPARE(action->isEnabled(), item.enabled);
        QCOMPARE(action->shortcut(), item.shortcut);
    }
}

void TestMainWindow::startState() {
    // Every status label starts empty, before any file is read.
    for (const char16_t* name : {u"lineCountLabel", u"statusLine", u"countsLabel",
                                 u"timestampLabel", u"recordTimeLabel", u"recordCounter"}) {
        auto* label = find<QLabel>(*m_window, QString::fromUtf16(name));
        QVERIFY2(label, qPrintable(QString::fromUtf16(name)));
        QVERIFY2(label->text().isEmpty(), qPrintable(QString::fromUtf16(name)));
    }
    auto* scroll = find<QScrollBar>(*m_window, QStringLiteral("recordScrollBar"));
    QVERIFY(scroll);
    QCOMPARE(scroll->minimum(), 1);
    // The record scroll bar starts on 1 and spans 1 to 32767.
    QCOMPARE(scroll->maximum(), 32767);
    QCOMPARE(scroll->value(), 1);
    QCOMPARE(scroll->orientation(), Qt::Horizontal);

    auto* snapshotButton = find<QPushButton>(*m_window, QStringLiteral("snapshotButton"));
    QVERIFY(snapshotButton && snapshotButton->isVisible());
    QCOMPARE(snapshotButton->text(), QStringLiteral("S"));
    auto* barModeCheck = find<QCheckBox>(*m_window, QStringLiteral("barModeCheck"));
    // The chart starts in bar mode, and its B box sits inside the chart frame rather than on the
    // client area.
    QVERIFY(barModeCheck && barModeCheck->isChecked());
    QCOMPARE(barModeCheck->text(), QStringLiteral("B"));
    QCOMPARE(barModeCheck->parentWidget()->objectName(), QStringLiteral("chartFrame"));
    auto* chartFrame = find<QGroupBox>(*m_window, QStringLiteral("chartFrame"));
    QVERIFY(chartFrame && chartFrame->title().isEmpty());
    auto* chart = find<QWidget>(*m_window, QStringLiteral("chart"));
    QVERIFY(chart);
    QCOMPARE(chart->toolTip(), QStringLiteral("graphical value"));
    QCOMPARE(m_window->historyChart().rowCount(), 0);

    QCOMPARE(m_window->session().selectedChannel(), 0);
    QVERIFY(m_window->session().currentFile().isEmpty());
    QCOMPARE(m_window->settings().imageDirectory, m_dir->path() + u'/');
    // With nothing read, the EPS count text is an empty string, not a zero.
    QCOMPARE(m_window->session().store().countText(vantorel::core::ChannelGroup::Eps),
             std::string());
}

void TestMainWindow::channelRows() {
    using vantorel::core::ChannelCatalogue;
    const QStringList frames{QStringLiteral("epsFrame"), QStringLiteral("radioFrame"),
                             QStringLiteral("stateFrame")};
    const QStringList captions{QStringLiteral("EPS"), QStringLiteral("Radio"),
                               QStringLiteral("State")};
    // The three frame titles are bold; the channel captions inside them are checked below to be
    // not bold.
    for (int f = 0; f < 3; ++f) {
        auto* frame = find<QGroupBox>(*m_window, frames[f]);
        QVERIFY(frame);
        QCOMPARE(frame->title(), captions[f]);
        QVERIFY(frame->font().bold());
    }
    // Each channel has a selector, a value box and a unit label named with the suffix "(i)";
    // captions and units come from the catalogue through `latin1`, and all start unchecked and
    // empty.
    for (int i = 0; i < vantorel::core::ChannelCount; ++i) {
        const QString n = u'(' + QString::number(i) + u')';
        auto* option = find<QRadioButton>(*m_window, u"channelSelector" + n);
        auto* box = find<QLineEdit>(*m_window, u"channelValue" + n);
        auto* unit = find<QLabel>(*m_window, u"channelUnit" + n);
        QVERIFY(option && box && unit);
        QCOMPARE(option->text(), latin1(ChannelCatalogue::caption(i)));
        QCOMPARE(unit->text(), latin1(ChannelCatalogue::unit(i)));
        QVERIFY(!option->isChecked());
        QVERIFY(box->text().isEmpty());
        QVERIFY(!option->font().bold());
        // Channels 0 to 20 sit in the EPS frame, 21 to 29 in Radio and 30 in State; the rest sit
        // on the client area itself, for example channel 31, which `hiddenWidgets` finds beyond
        // its right edge.
        const QString frame = i <= 20   ? frames[0]
                              : i <= 29 ? frames[1]
                              : i == 30 ? frames[2]
                                        : QStringLiteral("clientArea");
        QCOMPARE(option->parentWidget()->objectName(), frame);
    }
    // Channel 15 sits in row 7, column 3 of the EPS frame: (5880, 360 + 6 * 240) twips.
    QCOMPARE(find<QRadioButton>(*m_window, QStringLiteral("channelSelector(15)"))->pos(),
             QPoint(392, 120));
    // The value box stands on the selector's row, 96 pixels to its right.
    QCOMPARE(find<QLineEdit>(*m_window, QStringLiteral("channelValue(15)"))->pos(),
             QPoint(488, 120));
}

void TestMainWindow::hiddenWidgets() {
    // Beyond the client area's right edge or below the tab control's lower edge.
    auto* hiddenSelector = find<QRadioButton>(*m_window, QStringLiteral("channelSelector(31)"));
    QVERIFY(hiddenSelector->geometry().left() >= m_window->clientArea()->width());
    auto* timestampLabel = find<QLabel>(*m_window, QStringLiteral("timestampLabel"));
    QVERIFY(timestampLabel->mapTo(m_window->clientArea(), QPoint(0, 0)).y() >=
            find<QTabWidget>(*m_window, QStringLiteral("tabs"))->geometry().bottom());
    auto* canvas = find<QWidget>(*m_window, QStringLiteral("canvas"));
    // The canvas is hidden yet covers the whole client area, and its image has the same 610 by 650
    // size.
    QVERIFY(canvas && canvas->isHidden());
    QCOMPARE(canvas->geometry(), QRect(QPoint(0, 0), QSize(610, 650)));
    QCOMPARE(m_window->canvas().image().size(), QSize(610, 650));

    // Indicators 0 to 30 each have a mark and a text that is not empty.
    for (int i = 0; i < 31; ++i) {
        QVERIFY(find<QWidget>(*m_window, QStringLiteral("indicatorMark(%1)").arg(i)));
        QVERIFY(
            !find<QLabel>(*m_window, QStringLiteral("indicatorText(%1)").arg(i))->text().isEmpty());
    }
    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("indicatorText(6)"))->text(),
             QStringLiteral("Battery voltage is below critical. ADCS if off"));
    QCOMPARE(find<QPushButton>(*m_window, QStringLiteral("statusSaveButton"))->text(),
             QStringLiteral("save"));
}

void TestMainWindow::readingFillsHexDumpAndLabels() {
    vantorel::tools::KissLogBuilder log;
    vantorel::tools::EpsFields eps;
    log.timestamp("2015-07-13 12:34:56 UTC;433.800 MHz").eps(eps).radio({}).status(7);
    // The length is given so that the string keeps its embedded zero bytes instead of stopping at
    // the first one.
    log.timestamp("no time here").data(std::string("\x01\x00\x00\xe9", 4));
    const QString path = m_dir->filePath(QStringLiteral("a.kss"));
    QVERIFY(testsupport::writeFile(path, log.bytes()));

    m_window->openFiles({path});

    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("lineCountLabel"))->text(),
             QStringLiteral("Lines: 4"));
    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("countsLabel"))->text(),
             QStringLiteral("EPS: 1 | Radio: 1 | Status: 1"));
    // The timestamp frame without "UTC" empties the current timestamp but not
    // the label.
    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("timestampLabel"))->text(),
             QStringLiteral("2015-07-13 12:34:56 UTC"));

    auto* list = find<QListView>(*m_window, QStringLiteral("hexDumpView"));
    QVERIFY(list->font().fixedPitch());
    QAbstractItemModel* model = list->model();
    // The reading gives four rows; the first starts with its timestamp, while the last has an
    // empty timestamp column because the second timestamp frame lacked "UTC".
    QCOMPARE(model->rowCount(), 4);
    QVERIFY(model->index(0, 0).data().toString().startsWith(
        QStringLiteral("2015-07-13 12:34:56 UTC | ")));
    // Bytes of 128 and above are Latin-1 characters.
    QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral(" | 22 | 01 00 00 E9 "));

    // A second reading adds below the first: the list is never cleared.
    m_window->openFiles({path});
    // The reopened file adds its four rows to the four already there, and the line count follows
    // to 8.
    QCOMPARE(model->rowCount(), 8);
    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("lineCountLabel"))->text(),
             QStringLiteral("Lines: 8"));
}

// A larger window gives its extra room to the chart and to the hex dump; the
// channel rows, the labels and the bottom row keep their sizes, and the
// widgets never seen stay out of sight.
void TestMainWindow::extraRoomGoesToChartAndHexDump() {
    // Positions are mapped into client area coordinates, so widgets nested in frames and tabs
    // compare in one frame of reference.
    const auto geometryOf = [&](const QString& name) {
        auto* widget = find<QWidget>(*m_window, name);
        return QRect(widget->mapTo(m_window->clientArea(), QPoint(0, 0)), widget->size());
    };
    const QStringList names{QStringLiteral("tabs"),
                            QStringLiteral("chartFrame"),
                            QStringLiteral("chart"),
                            QStringLiteral("barModeCheck"),
                            QStringLiteral("hexDumpView"),
                            QStringLiteral("lineCountLabel"),
                            QStringLiteral("statusLine"),
                            QStringLiteral("recordScrollBar"),
                            QStringLiteral("recordCounter"),
                            QStringLiteral("snapshotButton"),
                            QStringLiteral("countsLabel"),
                            QStringLiteral("recordTimeLabel"),
                            QStringLiteral("channelValue(15)")};
    // The Hexdump tab is made current so the hex dump view is the page shown while its geometry is
    // measured.
    find<QTabWidget>(*m_window, QStringLiteral("tabs"))->setCurrentIndex(2);
    QMap<QString, QRect> before;
    for (const QString& name : names) {
        before.insert(name, geometryOf(name));
    }
    constexpr int Wider = 300;
    constexpr int Taller = 200;
    m_window->resize(m_window->size() + QSize(Wider, Taller));
    // The layout applies the new size through events, so this waits until the client area has
    // grown by exactly the added room.
    QTRY_COMPARE(m_window->clientArea()->size(), QSize(610 + Wider, 650 + Taller));

    const auto grew = [&](const QString& name) {
        return geometryOf(name).size() - before.value(name).size();
    };
    const auto moved = [&](const QString& name) {
        return geometryOf(name).topLeft() - before.value(name).topLeft();
    };
    // The chart and the hex dump take the room, between them all of the height.
    QCOMPARE(grew(QStringLiteral("chart")).width(), Wider);
    QCOMPARE(grew(QStringLiteral("hexDumpView")).width(), Wider);
    QVERIFY(grew(QStringLiteral("chart")).height() > 0);
    QVERIFY(grew(QStringLiteral("hexDumpView")).height() > 0);
    // The added height is split between the chart and the hex dump with none left over: of the 200
    // pixels, each takes some and the two shares sum to 200.
    QCOMPARE(grew(QStringLiteral("chart")).height() + grew(QStringLiteral("hexDumpView")).height(),
             Taller);
    // The status line widens by the full extra width and keeps its height.
    QCOMPARE(grew(QStringLiteral("statusLine")), QSize(Wider, 0));
    // The B box stays in the chart's lower right corner, the bottom row at the
    // bottom, the counts and the counter at the right.
    QCOMPARE(moved(QStringLiteral("barModeCheck")), QPoint(Wider, Taller));
    // The scroll bar and the counter move right and down with the corner but keep their sizes.
    for (const QString& name :
         {QStringLiteral("recordScrollBar"), QStringLiteral("recordCounter")}) {
        QCOMPARE(moved(name), QPoint(Wider, Taller));
        QCOMPARE(grew(name), QSize(0, 0));
    }
    // The snapshot button keeps its left edge and only moves down with the bottom row.
    QCOMPARE(moved(QStringLiteral("snapshotButton")), QPoint(0, Taller));
    QCOMPARE(moved(QStringLiteral("countsLabel")).x(), Wider);
    QCOMPARE(moved(QStringLiteral("lineCountLabel")).x(), Wider);
    // Channel rows neither move nor grow.
    QCOMPARE(grew(QStringLiteral("channelValue(15)")), QSize(0, 0));
    QCOMPARE(moved(QStringLiteral("channelValue(15)")), QPoint());

    // Out of sight whatever the size.
    QVERIFY(find<QWidget>(*m_window, QStringLiteral("channelSelector(31)"))->geometry().left() >=
            m_window->clientArea()->width());
    auto* tabs = find<QTabWidget>(*m_window, QStringLiteral("tabs"));
    QVERIFY(find<QLabel>(*m_window, QStringLiteral("timestampLabel"))
                ->mapTo(m_window->clientArea(), QPoint(0, 0))
                .y() >= tabs->geometry().bottom());
    // The canvas image follows the client area's new size.
    QCOMPARE(m_window->canvas().image().size(), m_window->clientArea()->size());

    // Back to the form's size, the form's places.
    m_window->resize(m_window->minimumSize());
    // Every widget measured earlier must return to exactly its first geometry.
    QTRY_COMPARE(m_window->clientArea()->size(), QSize(610, 650));
    for (const QString& name : names) {
        QCOMPARE(geometryOf(name), before.value(name));
    }
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
