// SPDX-License-Identifier: GPL-3.0-or-later
// The history chart's axis arithmetic: the thinning step, the spacing that
// keeps labels apart, the labels cut out of timestamps, the span of times and
// a value range fitted to whole ticks.
#include "ui/chart_axis.h"

#include <QTest>

#include <cmath>

using vantorel::ui::ChartAxis;

// Q_DECLARE_METATYPE lets ChartAxis::Range serve as a QTest data column, which addColumn and
// QFETCH both require.
Q_DECLARE_METATYPE(ChartAxis::Range)

class TestChartAxis final : public QObject {
    Q_OBJECT

private slots:
    // Each name_data slot fills a table, and QTest runs the slot of the same name once per row,
    // with one QFETCH per column.
    void thinningStep_data();
    void thinningStep();
    void labelSpacing_data();
    void labelSpacing();
    void rowLabel_data();
    void rowLabel();
    void timeSpan_data();
    void timeSpan();
    void fitToStep_data();
    void fitToStep();
};

// The expected steps follow rows / 30 rounded half to even, with 30 rows or fewer giving 0. So 31
// / 30 = 1.03 gives 1, 45 / 30 = 1.5 and 75 / 30 = 2.5 both give 2, 105 / 30 = 3.5 gives 4, and
// 10000 / 30 = 333.3 gives 333.
void TestChartAxis::thinningStep_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("step");
    QTest::newRow("0 rows") << 0 << 0;
    QTest::newRow("30 rows") << 30 << 0;
    QTest::newRow("31 rows") << 31 << 1;
    QTest::newRow("44 rows") << 44 << 1;
    QTest::newRow("45 rows, half to even 2") << 45 << 2;
    QTest::newRow("75 rows, half to even 2") << 75 << 2;
    QTest::newRow("76 rows") << 76 << 3;
    QTest::newRow("104 rows") << 104 << 3;
    QTest::newRow("105 rows, half to even 4") << 105 << 4;
    QTest::newRow("135 rows, half to even 4") << 135 << 4;
    QTest::newRow("10000 rows") << 10000 << 333;
}

void TestChartAxis::thinningStep() {
    QFETCH(int, rows);
    QFETCH(int, step);
    QCOMPARE(ChartAxis::thinningStep(rows), step);
}

// The expected spacing is labelRoom / pixelsPerRow rounded up, but never below the minimum or
// below 1. So 50 / 30 = 1.67 gives 2, 60 / 30 = 2 exactly stays 2, and 50 / 5 = 10 beats a minimum
// of 4. Rows of no width expect 1000000000.
void TestChartAxis::labelSpacing_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<double>("labelRoom");
    QTest::addColumn<double>("pixelsPerRow");
    QTest::addColumn<int>("spacing");
    QTest::newRow("wide rows: every row") << 0 << 50.0 << 60.0 << 1;
    QTest::newRow("a label over two rows") << 1 << 50.0 << 30.0 << 2;
    QTest::newRow("exactly two rows") << 1 << 60.0 << 30.0 << 2;
    QTest::newRow("the minimum is enough") << 4 << 50.0 << 30.0 << 4;
    QTest::newRow("the room asks for more than the minimum") << 4 << 50.0 << 5.0 << 10;
    QTest::newRow("rows of no width") << 1 << 50.0 << 0.0 << 1000000000;
}

void TestChartAxis::labelSpacing() {
    QFETCH(int, minimum);
    QFETCH(double, labelRoom);
    QFETCH(double, pixelsPerRow);
    QFETCH(int, spacing);
    QCOMPARE(ChartAxis::labelSpacing(minimum, labelRoom, pixelsPerRow), spacing);
}

// The label is characters 11 to 18 of the timestamp, counted from 0, or whatever part of them
// exists: 15 characters give "12:3". An empty timestamp shows the row number, and one of 11
// characters or fewer shows nothing.
void TestChartAxis::rowLabel_data() {
    QTest::addColumn<QByteArray>("timestamp");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::newRow("characters 12 to 19")
        << QByteArray("2015-07-13 12:34:56 UTC") << 3 << QStringLiteral("12:34:56");
    QTest::newRow("empty timestamp gives the row") << QByteArray() << 17 << QStringLiteral("17");
    QTest::newRow("shorter than 12 gives nothing") << QByteArray("12:34") << 2 << QString();
    QTest::newRow("exactly 11 gives nothing") << QByteArray("2015-07-13 ") << 2 << QString();
    QTest::newRow("shorter than 19 gives the rest")
        << QByteArray("2015-07-13 12:3") << 2 << QStringLiteral("12:3");
    // The literal is split in two because a \x escape takes every hex digit after it, and "\xb012"
    // would be one escape too large for a char. The byte is read as Latin-1, giving U+00B0.
    QTest::newRow("Latin-1 byte") << QByteArray("2015-07-13 \xb0"
                                                "12:34")
                                  << 1 << QStringLiteral("\u00b012:34");
    // Text from a log: its control characters never reach the axis.
    QTest::newRow("control characters as ?")
        << QByteArray("2015-07-13 \x1b[2J\r\n\x00\x7f:56 UTC", 26) << 1
        << QStringLiteral("?[2J????");
}

// In the control-character row, the explicit length 26 keeps the \x00 byte, which would otherwise
// end the literal. The eight characters from index 11 are ESC [ 2 J CR LF NUL DEL, and the five
// control characters among them each become ?.
void TestChartAxis::rowLabel() {
    QFETCH(QByteArray, timestamp);
    QFETCH(int, row);
    QFETCH(QString, label);
    QCOMPARE(ChartAxis::rowLabel(timestamp.toStdString(), row), label);
}

// Timestamps on the same date give the date once, then the first and last times joined by an en
// dash and a single UTC. Different dates give both timestamps whole. Equal timestamps, or one
// missing, give a single timestamp, and two empty ones give an empty string.
void TestChartAxis::timeSpan_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QString>("span");
    QTest::newRow("one day") << QByteArray("2026-11-21 10:12:04 UTC")
                             << QByteArray("2026-11-21 10:24:31 UTC")
                             << QStringLiteral("2026-11-21 10:12:04 \u2013 10:24:31 UTC");
    QTest::newRow("over midnight")
        << QByteArray("2026-11-21 23:58:01 UTC") << QByteArray("2026-11-22 00:10:12 UTC")
        << QStringLiteral("2026-11-21 23:58:01 UTC \u2013 2026-11-22 00:10:12 UTC");
    QTest::newRow("one record") << QByteArray("2026-11-21 10:12:04 UTC")
                                << QByteArray("2026-11-21 10:12:04 UTC")
                                << QStringLiteral("2026-11-21 10:12:04 UTC");
    QTest::newRow("first missing") << QByteArray() << QByteArray("2026-11-21 10:12:04 UTC")
                                   << QStringLiteral("2026-11-21 10:12:04 UTC");
    QTest::newRow("no times") << QByteArray() << QByteArray() << QString();
    QTest::newRow("control characters as ?")
        << QByteArray("2026-11-21 10:12:04 UTC\r\n") << QByteArray("\x1b[2J2026 UTC\x7f")
        << QStringLiteral("2026-11-21 10:12:04 UTC?? \u2013 ?[2J2026 UTC?");
    QTest::newRow("one day, control characters as ?")
        << QByteArray("2026-11-21 10:12:04 UTC") << QByteArray("2026-11-21 10:24:31 UTC\t")
        << QStringLiteral("2026-11-21 10:12:04 \u2013 10:24:31 UTC?");
}

void TestChartAxis::timeSpan() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, last);
    QFETCH(QString, span);
    QCOMPARE(ChartAxis::timeSpan(first.toStdString(), last.toStdString()), span);
}

// The lower end moves down and the upper end moves up to whole multiples of step. So 40.125 / 5 =
// 8.025 becomes 9, giving 45, and with step 1, -3.5 becomes -4 and 2.1 becomes 3. A step of 0
// leaves the range as it is.
void TestChartAxis::fitToStep_data() {
    QTest::addColumn<ChartAxis::Range>("range");
    QTest::addColumn<double>("step");
    QTest::addColumn<ChartAxis::Range>("fitted");
    QTest::newRow("widened to whole steps")
        << ChartAxis::Range{0.0, 40.125} << 5.0 << ChartAxis::Range{0.0, 45.0};
    QTest::newRow("negative values")
        << ChartAxis::Range{-3.5, 2.1} << 1.0 << ChartAxis::Range{-4.0, 3.0};
    // 0.3 / 0.1 and 1.1 / 0.1 miss 3 and 11 by a rounding error, which must
    // not move an end that is a step already on by a whole step.
    QTest::newRow("ends on steps already")
        << ChartAxis::Range{0.3, 1.1} << 0.1 << ChartAxis::Range{0.3, 1.1};
    QTest::newRow("no step: unchanged")
        << ChartAxis::Range{1.5, 2.5} << 0.0 << ChartAxis::Range{1.5, 2.5};
}

void TestChartAxis::fitToStep() {
    QFETCH(ChartAxis::Range, range);
    QFETCH(double, step);
    QFETCH(ChartAxis::Range, fitted);
    const ChartAxis::Range result = ChartAxis::fitToStep(range, step);
    // Ends are compared within 1e-12, since 0.3 and 1.1 are not exact in binary. The failure
    // message prints the ends actually returned.
    QVERIFY2(std::abs(result.lower - fitted.lower) < 1e-12 &&
                 std::abs(result.upper - fitted.upper) < 1e-12,
             qPrintable(QStringLiteral("%1..%2").arg(result.lower).arg(result.upper)));
}

// No application object is created, since only static ChartAxis arithmetic is tested.
QTEST_APPLESS_MAIN(TestChartAxis)
#include "test_chart_axis.moc"
