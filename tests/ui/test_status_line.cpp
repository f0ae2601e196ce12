// SPDX-License-Identifier: GPL-3.0-or-later
// The status line: whatever the length of the path, the verdict after it stays
// in view, the full text is the tooltip, and failures have their own colour.
#include "ui/status_line.h"
#include "ui/window_style.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <chrono>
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

// The words of a text that hold a digit, as they stand between spaces and
// without the punctuation around them; a word the line cut in its middle (an
// elided path) is left out.
QStringList numberWords(const QString& text) {
    QStringList words;
    for (QString word : text.split(u' ', Qt::SkipEmptyParts)) {
        while (!word.isEmpty() && QStringLiteral(",;:\u2026").contains(word.back())) {
            word.chop(1);
        }
        while (!word.isEmpty() && QStringLiteral(":\u2026").contains(word.front())) {
            word.remove(0, 1);
        }
        if (!word.contains(u'\u2026') &&
            std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); })) {
            words.append(word);
        }
    }
    return words;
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
    void endOfAStateStaysInView();
    void statePartsAreCutAtWords_data();
    void statePartsAreCutAtWords();
    void shownToolTipFollowsTheLine();
    void resultOutlastsTheStateForAWhile();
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

// A state too long for the line keeps its end in view, and what it says
// before its reason: "retrying in 4 s" as well as why.
void TestStatusLine::endOfAStateStaysInView() {
    StatusLine line;
    // As wide as the window's status line, in the window's font.
    line.setFont(vantorel::ui::windowFont());
    line.resize(409, 17);
    line.show();
    const QString verdict = QStringLiteral(": lost at 04:12:30 UTC, retrying in 4 s: connection "
                                           "refused (is the TNC's KISS server running?)");
    line.showState(longPath(60), verdict, Outcome::Failure, longPath(60) + verdict);
    const QString shown = line.text();
    QVERIFY2(line.fontMetrics().horizontalAdvance(shown) <= line.contentsRect().width(),
             qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("running?)")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("retrying in 4 s: ")), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("/home/")), qPrintable(shown));
}

// A state of several parts (connection; archive; SiDS counts) keeps its last
// part whole at any width that leaves room for the first word before it, and
// no width shows a number cut in its middle ("…72 frames" for 172).
void TestStatusLine::statePartsAreCutAtWords_data() {
    QTest::addColumn<QString>("verdict");
    QTest::newRow("connected, sharing") << QStringLiteral(
        ": connected since 11:05:34 UTC, 172 frames; SiDS: 1043 sent, 2 waiting, 0 refused");
    QTest::newRow("connected, archiving, sharing")
        << QStringLiteral(": connected since 11:05:34 UTC, 172 frames; archive: 172 frames; "
                          "SiDS: 1043 sent, 2 waiting, 0 refused");
    QTest::newRow("lost, archiving")
        << QStringLiteral(": lost at 04:12:30 UTC, retrying in 4 s: connection refused (is the "
                          "TNC's KISS server running?); archive: 243 frames");
    QTest::newRow("connected alone")
        << QStringLiteral(": connected since 2026-12-13 11:05:34 UTC, 17254 frames");
}

void TestStatusLine::statePartsAreCutAtWords() {
    QFETCH(QString, verdict);
    const QString path = QStringLiteral("/home/operator/passes/vantorel-20261213-110534.kss");
    const QString lastPart = verdict.mid(verdict.lastIndexOf(u"; "));
    const QStringList wholeNumbers = numberWords(path + verdict);
    StatusLine line;
    line.setFont(vantorel::ui::windowFont());
    line.show();
    line.showState(path, verdict, Outcome::Success, path + verdict);
    const QFontMetrics metrics = line.fontMetrics();
    // From far too narrow to wide enough for all of it.
    for (int width = 120; width <= metrics.horizontalAdvance(path + verdict) + 20; width += 3) {
        line.resize(width, 17);
        const QString shown = line.text();
        const QString at = QStringLiteral("%1 px: %2").arg(width).arg(shown);
        QVERIFY2(metrics.horizontalAdvance(shown) <= line.contentsRect().width(), qPrintable(at));
        for (const QString& number : numberWords(shown)) {
            QVERIFY2(wholeNumbers.contains(number), qPrintable(at));
        }
        // The subject keeps a third; the verdict's first two words and an
        // ellipsis, then the last part.
        const int verdictRoom = width - (width + 2) / 3 - 2;
        const QString least = verdict.left(verdict.indexOf(u' ', 2)) + QChar(0x2026) + lastPart;
        if (lastPart != verdict && metrics.horizontalAdvance(least) <= verdictRoom) {
            QVERIFY2(shown.endsWith(lastPart), qPrintable(at));
        }
    }
    QCOMPARE(line.text(), path + verdict);
}

// A tooltip on screen shows what the line says now, not what it said when
// the pointer came to rest on it.
void TestStatusLine::shownToolTipFollowsTheLine() {
    StatusLine line;
    line.resize(409, 17);
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    line.showState(QStringLiteral("/data/rec.kss"), QStringLiteral(": connected, 12 frames"),
                   Outcome::Success, QStringLiteral("/data/rec.kss: connected with 12 frames"));
    const QPoint at(5, 5);
    QHelpEvent hover(QEvent::ToolTip, at, line.mapToGlobal(at));
    QCoreApplication::sendEvent(&line, &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("/data/rec.kss: connected with 12 frames"));

    line.showState(QStringLiteral("/data/rec.kss"), QStringLiteral(": connected, 13 frames"),
                   Outcome::Success, QStringLiteral("/data/rec.kss: connected with 13 frames"));
    QCOMPARE(line.toolTip(), QStringLiteral("/data/rec.kss: connected with 13 frames"));
    QCOMPARE(QToolTip::text(), QStringLiteral("/data/rec.kss: connected with 13 frames"));
    line.showResult(QStringLiteral("/data/a.csv"), QStringLiteral(" has been written"),
                    Outcome::Success);
    QCOMPARE(QToolTip::text(), QStringLiteral("/data/a.csv has been written"));
    QToolTip::hideText();
}

// What a command did stays readable a while before the running state of a
// reception takes the line again; line and tooltip change together.
void TestStatusLine::resultOutlastsTheStateForAWhile() {
    StatusLine line;
    QVERIFY(line.holdTime() >= std::chrono::seconds(5));
    line.setHoldTime(std::chrono::milliseconds(300));
    line.showState(QStringLiteral("/r.kss"), QStringLiteral(": connected, 1 frame"),
                   Outcome::Success, QStringLiteral("/r.kss: connected with 1 frame"));
    line.showResult(QStringLiteral("/a.csv"), QStringLiteral(" has been written"),
                    Outcome::Success);
    line.showState(QStringLiteral("/r.kss"), QStringLiteral(": connected, 2 frames"),
                   Outcome::Success, QStringLiteral("/r.kss: connected with 2 frames"));
    QCOMPARE(line.fullText(), QStringLiteral("/a.csv has been written"));
    QCOMPARE(line.toolTip(), QStringLiteral("/a.csv has been written"));
    // Another command's result takes the line at once.
    line.showMessage(QStringLiteral("no input file"), Outcome::Failure);
    QCOMPARE(line.fullText(), QStringLiteral("no input file"));
    QTRY_COMPARE_WITH_TIMEOUT(line.fullText(), QStringLiteral("/r.kss: connected, 2 frames"), 3000);
    QCOMPARE(line.toolTip(), QStringLiteral("/r.kss: connected with 2 frames"));
    QCOMPARE(line.outcome(), Outcome::Success);
    line.showState(QStringLiteral("/r.kss"), QStringLiteral(": connected, 3 frames"),
                   Outcome::Success, QStringLiteral("/r.kss: connected with 3 frames"));
    QCOMPARE(line.fullText(), QStringLiteral("/r.kss: connected, 3 frames"));
}

QTEST_MAIN(TestStatusLine)
#include "test_status_line.moc"
