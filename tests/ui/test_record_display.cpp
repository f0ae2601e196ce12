// SPDX-License-Identifier: GPL-3.0-or-later
// Channel selection and record display: the record counter, the record time,
// the 32 boxes and their colours, one option button on over all three frames.
#include "core/limits_file.h"
#include "core/number_text.h"
#include "tests/support/window_fixture.h"
#include "ui/history_chart.h"
#include "ui/session.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport = vantorel::testsupport;

using testsupport::find;
using vantorel::core::ChannelCatalogue;
using vantorel::core::ChannelGroup;

class TestRecordDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileEndSelectsChannel6();
    void scrollShowsSlotOfEveryTable();
    void selectionInAnotherFrameIsExclusive();
    void selectionKeepsTheRecordItsGroupHas_data();
    void selectionKeepsTheRecordItsGroupHas();
    void slotsBeyondTheReadingAreGrey();
    void groupWithoutRecords();
    void beforeAnyReading();
    void localeDecimalComma();
    void valuesOutsideTheLimitsAreMarked_data();
    void valuesOutsideTheLimitsAreMarked();

private:
    void readFixture(vantorel::ui::MainWindow& window);
    QRadioButton* option(int i) const {
        return find<QRadioButton>(*m_window, name(u"channelSelector", i));
    }
    QLineEdit* box(int i) const { return find<QLineEdit>(*m_window, name(u"channelValue", i)); }
    QString label(const char16_t* objectName) const {
        return find<QLabel>(*m_window, QString::fromUtf16(objectName))->text();
    }
    QScrollBar* scroll() const {
        return find<QScrollBar>(*m_window, QStringLiteral("recordScrollBar"));
    }
    static QString name(QStringView base, int i) { return base + u'(' + QString::number(i) + u')'; }
    void verifyOnlyChosen(int k) const;
    void verifyBoxesShowSlot(int slot, char separator = '.') const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<vantorel::ui::MainWindow> m_window;
};

void TestRecordDisplay::initTestCase() {
    QLocale::setDefault(QLocale::c());
}

void TestRecordDisplay::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = testsupport::newWindow(m_dir->path());
}

void TestRecordDisplay::cleanup() {
    m_window.reset();
    m_dir.reset();
}

// 5 EPS records (stamps 0..4), 3 Radio records (stamps 5..7), no Status record.
void TestRecordDisplay::readFixture(vantorel::ui::MainWindow& window) {
    const QString path = m_dir->filePath(QStringLiteral("pass.kss"));
    QVERIFY(testsupport::writeFile(path, testsupport::packetLog(5, 3, 0)));
    window.openFiles({path});
}

void TestRecordDisplay::verifyOnlyChosen(int k) const {
    const QColor white(255, 255, 255);
    const QColor paleYellow(255, 255, 192);
    for (int i = 0; i < vantorel::core::ChannelCount; ++i) {
        QCOMPARE(option(i)->isChecked(), i == k);
        QCOMPARE(box(i)->palette().color(QPalette::Base), i == k ? paleYellow : white);
    }
    QCOMPARE(m_window->session().selectedChannel(), k);
}

void TestRecordDisplay::verifyBoxesShowSlot(int slot, char separator) const {
    for (int i = 0; i < vantorel::core::ChannelCount; ++i) {
        const ChannelGroup group = ChannelCatalogue::groupOf(i);
        const double value =
            m_window->session().store().record(group, slot).values[static_cast<std::size_t>(i)];
        const std::string text = group == ChannelGroup::Radio
                                     ? vantorel::core::twoDecimalText(value, separator)
                                     : vantorel::core::plainDecimalText(value, separator);
        QCOMPARE(box(i)->text(), QString::fromStdString(text));
    }
}

void TestRecordDisplay::fileEndSelectsChannel6() {
    readFixture(*m_window);
    verifyOnlyChosen(6);
    QCOMPARE(label(u"recordCounter"), QStringLiteral("1/5"));
    QCOMPARE(label(u"recordTimeLabel"), QString::fromStdString(testsupport::timestampOf(0)));
    QCOMPARE(scroll()->maximum(), 5);
    verifyBoxesShowSlot(1);
    // The decoded values are not all zero, and Radio boxes have two decimals.
    QVERIFY(box(0)->text() != QStringLiteral("0"));
    QVERIFY(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d$")).match(box(22)->text()).hasMatch());
}

void TestRecordDisplay::scrollShowsSlotOfEveryTable() {
    readFixture(*m_window);
    scroll()->setValue(5);
    QCOMPARE(label(u"recordCounter"), QStringLiteral("5/5"));
    QCOMPARE(label(u"recordTimeLabel"), QString::fromStdString(testsupport::timestampOf(4)));
    verifyBoxesShowSlot(5);
    // Radio slot 5 was never filled.
    QCOMPARE(box(22)->text(), QStringLiteral("0.00"));
    QCOMPARE(box(30)->text(), QStringLiteral("0"));

    scroll()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(scroll()->value(), 4);
    QCOMPARE(label(u"recordCounter"), QStringLiteral("4/5"));
    verifyBoxesShowSlot(4);
}

void TestRecordDisplay::selectionInAnotherFrameIsExclusive() {
    readFixture(*m_window);
    QTest::mouseClick(option(22), Qt::LeftButton, {}, QPoint(5, option(22)->height() / 2));
    verifyOnlyChosen(22);
    QCOMPARE(label(u"recordCounter"), QStringLiteral("1/3"));
    // Position 1 already: the selection still shows the Radio record's time.
    QCOMPARE(label(u"recordTimeLabel"), QString::fromStdString(testsupport::timestampOf(5)));
    QCOMPARE(scroll()->maximum(), 3);

    QTest::mouseClick(option(4), Qt::LeftButton, {}, QPoint(5, option(4)->height() / 2));
    verifyOnlyChosen(4);
    QCOMPARE(label(u"recordTimeLabel"), QString::fromStdString(testsupport::timestampOf(0)));
}

void TestRecordDisplay::selectionKeepsTheRecordItsGroupHas_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("expected");
    QTest::newRow("EPS record 4, another EPS channel") << 4 << 0 << 4;
    QTest::newRow("EPS record 3, Radio has 3") << 3 << 22 << 3;
    QTest::newRow("EPS record 5, Radio has 3: record 1") << 5 << 22 << 1;
    QTest::newRow("EPS record 2, no Status record: record 1") << 2 << 30 << 1;
}

// Picking another channel keeps the record the user was on when the new
// channel's group has it, and starts at record 1 when it has not.
void TestRecordDisplay::selectionKeepsTheRecordItsGroupHas() {
    QFETCH(int, position);
    QFETCH(int, channel);
    QFETCH(int, expected);
    readFixture(*m_window);
    scroll()->setValue(position);
    option(channel)->click();
    QCOMPARE(scroll()->value(), expected);
    const ChannelGroup group = ChannelCatalogue::groupOf(channel);
    QCOMPARE(label(u"recordCounter"),
             QString::number(expected) + u'/' +
                 QString::number(m_window->session().store().count(group)));
    QCOMPARE(
        label(u"recordTimeLabel"),
        QString::fromLatin1(m_window->session().store().record(group, expected).timestamp.view()));
    verifyBoxesShowSlot(expected);
    verifyOnlyChosen(channel);
    QCOMPARE(m_window->historyChart().markedRow(),
             m_window->session().store().count(group) >= expected ? expected : 0);
}

// A box whose slot lies beyond its group's count of this reading keeps the
// slot's text, but grey and with a tooltip that says there is no such record.
void TestRecordDisplay::slotsBeyondTheReadingAreGrey() {
    readFixture(*m_window);
    const QColor normal = box(0)->palette().color(QPalette::Text);
    scroll()->setValue(5);
    verifyBoxesShowSlot(5);
    for (int i = 0; i < vantorel::core::ChannelCount; ++i) {
        const ChannelGroup group = ChannelCatalogue::groupOf(i);
        const bool beyond = group != ChannelGroup::Eps;
        const QString name = QString::fromLatin1(ChannelCatalogue::groupName(group));
        QCOMPARE(box(i)->toolTip(),
                 beyond ? u"no " + name + u" record 5 in this reading" : QString());
        QCOMPARE(box(i)->palette().color(QPalette::Text) != normal, beyond);
    }
    QCOMPARE(box(22)->palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80));

    scroll()->setValue(3);
    for (const int i : {0, 22}) {
        QVERIFY(box(i)->toolTip().isEmpty());
        QCOMPARE(box(i)->palette().color(QPalette::Text), normal);
    }
    QCOMPARE(box(30)->toolTip(), QStringLiteral("no Status record 3 in this reading"));
}

void TestRecordDisplay::groupWithoutRecords() {
    readFixture(*m_window);
    scroll()->setValue(3);
    option(30)->click();
    QCOMPARE(label(u"recordCounter"), QStringLiteral("1/0"));
    QCOMPARE(scroll()->minimum(), 1);
    QCOMPARE(scroll()->maximum(), 1);
    QCOMPARE(scroll()->value(), 1);
    QCOMPARE(label(u"recordTimeLabel"), QString());
    verifyOnlyChosen(30);

    m_window->recordDisplay().selectChannel(31);
    QCOMPARE(label(u"recordCounter"), QStringLiteral("1/0"));
    QCOMPARE(box(31)->text(), QStringLiteral("0"));
    QCOMPARE(m_window->historyChart().rowCount(), 0);
}

void TestRecordDisplay::beforeAnyReading() {
    // Before any selection the range reaches past the tables' last slot.
    scroll()->setValue(20000);
    QCOMPARE(label(u"recordCounter"), QStringLiteral("20000/"));
    QVERIFY(label(u"recordTimeLabel").isEmpty());
    QVERIFY(box(0)->text().isEmpty());

    m_window->recordDisplay().selectChannel(3);
    QCOMPARE(label(u"recordCounter"), QStringLiteral("1/"));
    QCOMPARE(scroll()->maximum(), 1);
    QCOMPARE(box(3)->text(), QStringLiteral("0"));
    m_window->recordDisplay().selectChannel(25);
    QCOMPARE(label(u"recordCounter"), QStringLiteral("1/"));
    m_window->recordDisplay().selectChannel(30);
    QCOMPARE(label(u"recordCounter"), QStringLiteral("1/0"));
}

void TestRecordDisplay::localeDecimalComma() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto window = testsupport::newWindow(m_dir->path());
    QLocale::setDefault(QLocale::c());
    QCOMPARE(window->session().decimalSeparator(), ',');
    m_window = std::move(window);
    readFixture(*m_window);
    verifyBoxesShowSlot(1, ',');
    QVERIFY(box(22)->text().contains(u','));
}

// BC1 Voltage (channel 0) of EPS record n is 1.00n V; the limits mark 1.003
// and 1.004 yellow, 1.005 red, in box and chart alike.
void TestRecordDisplay::valuesOutsideTheLimitsAreMarked_data() {
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("toolTip");
    using vantorel::core::LimitLevel;
    QTest::newRow("inside") << 2 << int(LimitLevel::None) << QString();
    QTest::newRow("above yellow_high")
        << 3 << int(LimitLevel::Yellow) << QStringLiteral("BC1 Voltage above yellow_high 1.0025");
    QTest::newRow("above red_high")
        << 5 << int(LimitLevel::Red) << QStringLiteral("BC1 Voltage above red_high 1.0045");
}

void TestRecordDisplay::valuesOutsideTheLimitsAreMarked() {
    QFETCH(int, record);
    QFETCH(int, level);
    QFETCH(QString, toolTip);
    using vantorel::core::LimitLevel;
    readFixture(*m_window);
    const QColor normal = box(0)->palette().color(QPalette::Text);
    const QColor background = box(0)->palette().color(QPalette::Base);
    const auto reading =
        vantorel::core::parseLimits("[0]\nyellow_high = 1.0025\nred_high = 1.0045\n");
    m_window->session().setLimits(reading.limits);
    option(0)->click();
    scroll()->setValue(record);

    const QColor yellow(0xB0, 0x80, 0x00);
    const QColor red(0xD0, 0x00, 0x00);
    const QColor expected = level == int(LimitLevel::Red)      ? red
                            : level == int(LimitLevel::Yellow) ? yellow
                                                               : normal;
    QCOMPARE(box(0)->palette().color(QPalette::Text), expected);
    QCOMPARE(box(0)->toolTip(), toolTip);
    // The selected box keeps its pale yellow; a box of another channel its colours.
    QCOMPARE(box(0)->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xC0));
    QVERIFY(box(0)->palette().color(QPalette::Base) != background ||
            background == QColor(0xFF, 0xFF, 0xC0));
    QCOMPARE(box(1)->palette().color(QPalette::Text), normal);

    // The chart marks the same rows, each in its colour, and draws the lines.
    const vantorel::ui::HistoryChart& chart = m_window->historyChart();
    QCOMPARE(chart.rowsOutside(LimitLevel::Yellow), QVector<double>({3, 4}));
    QCOMPARE(chart.rowsOutside(LimitLevel::Red), QVector<double>({5}));
    QCOMPARE(chart.pointColour(LimitLevel::Yellow), yellow);
    QCOMPARE(chart.pointColour(LimitLevel::Red), red);
    const auto lines = chart.limitLines();
    QCOMPARE(lines[std::size_t(vantorel::core::LimitKey::RedHigh)], std::optional(1.0045));
    QCOMPARE(lines[std::size_t(vantorel::core::LimitKey::YellowHigh)], std::optional(1.0025));
    QVERIFY(!lines[std::size_t(vantorel::core::LimitKey::RedLow)]);

    // Limits taken away at any time: nothing stays marked.
    m_window->session().setLimits({});
    QCOMPARE(box(0)->palette().color(QPalette::Text), normal);
    QVERIFY(box(0)->toolTip().isEmpty());
    QVERIFY(chart.rowsOutside(LimitLevel::Yellow).isEmpty());
    QVERIFY(chart.rowsOutside(LimitLevel::Red).isEmpty());
    QVERIFY(!chart.limitLines()[std::size_t(vantorel::core::LimitKey::RedHigh)]);
}

QTEST_MAIN(TestRecordDisplay)
#include "test_record_display.moc"
