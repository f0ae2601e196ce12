// SPDX-License-Identifier: GPL-3.0-or-later
// The status line: whatever the length of the path, the verdict after it stays
// in view, the full text is the tooltip, and failures have their own colour.
#include "ui/status_line.h"

#include <QFontMetrics>
#include <QTest>

#include <cmath>

using vantorel::ui::StatusLine;
using Outcome = StatusLine::Outcome;

namespace {

// A path of about the given length in nested folders.
QString longPath(int length) {
    QString path = QStringLiteral("/home/operator");
    for (int i = 0; path.size() < length; ++i) {
        path += QStringLiteral("/passes-%1").arg(i);
    }
    return path + QStringLiteral("/2026-11-21T10-12_pass-0421.csv");
}

} // namespace

class TestStatusLine final : public QObject {
    Q_OBJECT

private slots:
    void verdictStaysInView_data();
    void verdictStaysInView();
    void longVerdictKeepsStartOfBoth();
    void colourFollowsOutcome();
    void pathIsNeverMarkup();
};

void TestStatusLine::verdictStaysInView_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("elided");
    QTest::newRow("short path, written")
        << QStringLiteral("/data/a.csv") << QStringLiteral(" has been written") << false;
    QTest::newRow("200-character path, written")
        << longPath(200) << QStringLiteral(" has been written") << true;
    QTest::newRow("200-character path, write failed")
        << longPath(200) << QStringLiteral(" could not be written: Permission denied") << true;
    QTest::newRow("200-character path, read failed")
        << longPath(200) << QStringLiteral(" could not be read: No such file or directory") << true;
    QTest::newRow("a path being read") << longPath(200) << QString() << true;
}

void TestStatusLine::verdictStaysInView() {
    QFETCH(QString, subject);
    QFETCH(QString, verdict);
    QFETCH(bool, elided);
    StatusLine line;
    line.resize(409, 17);
    line.show();
    line.showResult(subject, verdict, Outcome::Success);

    QCOMPARE(line.fullText(), subject + verdict);
    QCOMPARE(line.toolTip(), subject + verdict);
    const QString shown = line.text();
    QVERIFY2(shown.endsWith(verdict), qPrintable(shown));
    QVERIFY2(line.fontMetrics().horizontalAdvance(shown) <= line.contentsRect().width(),
             qPrintable(shown));
    QCOMPARE(shown != subject + verdict, elided);
    if (elided) {
        // The path gives up its middle: its start and its file name show.
        QVERIFY2(shown.startsWith(QStringLiteral("/home/")), qPrintable(shown));
        QVERIFY2(shown.contains(u'\u2026'), qPrintable(shown));
    }

    // A wider line shows more of the path, still with the verdict.
    line.resize(line.fontMetrics().horizontalAdvance(subject + verdict) + 10, 17);
    QCOMPARE(line.text(), subject + verdict);
}

void TestStatusLine::longVerdictKeepsStartOfBoth() {
    StatusLine line;
    line.resize(200, 17);
    const QString verdict =
        QStringLiteral(" could not be written: ") + QString(200, u'x') + QStringLiteral("END");
    line.showResult(longPath(200), verdict, Outcome::Failure);
    const QString shown = line.text();
    QVERIFY(line.fontMetrics().horizontalAdvance(shown) <= line.contentsRect().width());
    // A third of the line for the ends of the path, the rest for the verdict.
    QVERIFY2(shown.startsWith(QStringLiteral("/h")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral(".csv could not be")), qPrintable(shown));
    QCOMPARE(line.toolTip(), longPath(200) + verdict);
}

void TestStatusLine::colourFollowsOutcome() {
    StatusLine line;
    line.showResult(QStringLiteral("/data/a.csv"), QStringLiteral(" has been written"),
                    Outcome::Success);
    const QColor success = line.palette().color(QPalette::WindowText);
    QCOMPARE(success, StatusLine::successColour());
    line.showResult(QStringLiteral("/data/a.csv"), QStringLiteral(" could not be written: x"),
                    Outcome::Failure);
    QCOMPARE(line.outcome(), Outcome::Failure);
    const QColor failure = line.palette().color(QPalette::WindowText);
    QCOMPARE(failure, StatusLine::failureColour());
    QVERIFY(failure != success);
    // Readable on the window's background (contrast ratio of at least 4.5).
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double background = luminance(QColor(240, 240, 240));
    QVERIFY((background + 0.05) / (luminance(failure) + 0.05) >= 4.5);

    line.showMessage(QStringLiteral("/data/b.kss"), Outcome::Success);
    QCOMPARE(line.palette().color(QPalette::WindowText), success);
}

void TestStatusLine::pathIsNeverMarkup() {
    StatusLine line;
    line.resize(409, 17);
    line.showResult(QStringLiteral("/data/<b>x</b>.csv"), QStringLiteral(" has been written"),
                    Outcome::Success);
    QCOMPARE(line.textFormat(), Qt::PlainText);
    QCOMPARE(line.text(), QStringLiteral("/data/<b>x</b>.csv has been written"));
}

QTEST_MAIN(TestStatusLine)
#include "test_status_line.moc"
