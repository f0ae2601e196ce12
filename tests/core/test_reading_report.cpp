// SPDX-License-Identifier: GPL-3.0-or-later
// The words of the reading report: the one-line summary a status line shows
// and when a file is told apart as no KISS log at all.
#include "core/reading_report.h"

#include <QTest>

#include <string>

using vantorel::core::ReadingReport;

// Registering ReadingReport as a metatype lets QTest carry whole reports in a data column;
// addColumn<ReadingReport> below depends on it.
Q_DECLARE_METATYPE(ReadingReport)

namespace {

// A 6000-byte, 100-frame report with every fault count left as a default-constructed report holds
// it. The first row shows that this summarises to nothing, so each later row only sets the counts
// it tests.
ReadingReport cleanLog() {
    ReadingReport report;
    report.bytes = 6000;
    report.frames = 100;
    return report;
}

} // namespace

class TestReadingReport final : public QObject {
    Q_OBJECT

private slots:
    void summary_data() {
        QTest::addColumn<ReadingReport>("report");
        QTest::addColumn<QString>("summary");

        // An empty expected summary also means summary() expects anythingMet() to be false for
        // this report.
        QTest::newRow("clean log: nothing to say") << cleanLog() << QString();

        ReadingReport faults = cleanLog();
        faults.bytesOutsideFrames = 3;
        faults.framesCutOff = 1;
        // Counts of one take the singular ("1 frame"), and the bytes outside frames come before
        // the frames cut off.
        QTest::newRow("junk before the first frame, last frame cut off")
            << faults << QStringLiteral("pass.kss: 3 bytes outside frames, 1 frame cut off");

        ReadingReport every = cleanLog();
        every.bytesOutsideFrames = 1;
        every.framesCutOff = 2;
        every.badEscapes = 1;
        every.framesTooLong = 2;
        every.emptyFrames = 1;
        every.unknownPacketTypes = 2;
        every.droppedAtCapacity = 40000;
        // The expected text fixes the order the summary uses, which is not the order the fields
        // are set here: cut-off frames come before bad escapes. The dropped count is written in
        // full (40000) with its reason in brackets.
        QTest::newRow("every fault, singular and plural")
            << every
            << QStringLiteral("pass.kss: 1 byte outside frames, 2 frames cut off, 1 bad escape, "
                              "2 frames too long, 1 empty frame, 2 frames of unknown type, "
                              "40000 records dropped (tables full)");

        // A default report has zero bytes, so it is judged not a KISS log with the reason "empty
        // file", rather than read as a clean log with nothing to say.
        ReadingReport empty;
        QTest::newRow("empty file")
            << empty << QStringLiteral("pass.kss: does not look like a KISS log (empty file)");

        // Bytes but no frames: frames stays at its default, and all 5000 bytes lie outside frames,
        // so the reason names the byte count.
        ReadingReport noFrame;
        noFrame.bytes = 5000;
        noFrame.bytesOutsideFrames = 5000;
        QTest::newRow("no frame at all")
            << noFrame
            << QStringLiteral("pass.kss: does not look like a KISS log (no frame in 5000 bytes)");

        // 3001 of 6000 bytes is more than half, so the not-a-log verdict replaces the fault list
        // and the 7 unknown packet types are not mentioned.
        ReadingReport mostlyOutside = cleanLog();
        mostlyOutside.bytesOutsideFrames = 3001;
        mostlyOutside.unknownPacketTypes = 7;
        QTest::newRow("more than half outside frames")
            << mostlyOutside
            << QStringLiteral("pass.kss: does not look like a KISS log (3001 of 6000 bytes "
                              "outside frames)");

        // 3000 of 6000 is exactly half, which is not more than half, so this is still a log and
        // the bytes outside frames are listed as an ordinary fault.
        ReadingReport halfOutside = cleanLog();
        halfOutside.bytesOutsideFrames = 3000;
        QTest::newRow("exactly half outside frames is still a log")
            << halfOutside << QStringLiteral("pass.kss: 3000 bytes outside frames");
    }

    void summary() {
        QFETCH(ReadingReport, report);
        QFETCH(QString, summary);
        QCOMPARE(QString::fromStdString(vantorel::core::readingSummary("pass.kss", report)),
                 summary);
        // anythingMet() must be true exactly when some summary is written, which includes the
        // not-a-log rows.
        QCOMPARE(report.anythingMet(), !summary.isEmpty());
    }

    // The connections of a live session make one report: every count adds up.
    void reportsAddUp() {
        // Two reports for two connections: each count in the first gets a different small value,
        // and each count in the second gets ten times that value, so every sum is a distinct
        // multiple of 11.
        ReadingReport first;
        ReadingReport second;
        std::int64_t value = 1;
        // A pointer-to-member loop fills the eight counts in this listed order, giving frames 1,
        // bytesOutsideFrames 2, badEscapes 3, framesCutOff 4, and so on up to droppedAtCapacity 8.
        for (std::int64_t ReadingReport::*count :
             {&ReadingReport::frames, &ReadingReport::bytesOutsideFrames,
              &ReadingReport::badEscapes, &ReadingReport::framesCutOff,
              &ReadingReport::framesTooLong, &ReadingReport::emptyFrames,
              &ReadingReport::unknownPacketTypes, &ReadingReport::droppedAtCapacity}) {
            first.*count = value;
            // The post-increment gives second ten times the current value before value moves on.
            // For example badEscapes is 3 in first and 30 in second, and 33 in the sum.
            second.*count = 10 * value++;
        }
        // bytes is not in the loop's list, so it is set here: 4000 + 2000 gives the 6000 on the
        // header line.
        first.bytes = 4000;
        second.bytes = 2000;
        ReadingReport sum = first;
        // operator+= has to add every field, bytes included; any field it skipped would show a
        // count that is not a multiple of 11.
        sum += second;
        const QString text = QString::fromStdString(vantorel::core::readingReportText("s", sum));
        QCOMPARE(text, QStringLiteral(
                           "s: 6000 bytes, 11 frames\n"
                           "  22 bytes outside frames (before the first FEND or between frames)\n"
                           "  44 frames cut off by the end of the file or stream\n"
                           "  33 bad escapes (FESC before a byte other than TFEND or TFESC)\n"
                           "  55 frames longer than the 255 positions read\n"
                           "  66 empty frames\n"
                           "  77 data frames of unknown packet types\n"
                           "  88 records dropped because their tables were full\n"));
    }

    // The full text lists every count, including zero ones, unlike the one-line summary.
    void fullTextListsEveryCount() {
        ReadingReport report = cleanLog();
        report.framesCutOff = 1;
        const QString text =
            QString::fromStdString(vantorel::core::readingReportText("pass.kss", report));
        // SkipEmptyParts drops the empty piece that follows the text's final newline.
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        // One header line plus seven fault lines, even though only one fault count is non-zero.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], QStringLiteral("pass.kss: 6000 bytes, 100 frames"));
        QVERIFY(
            lines.contains(QStringLiteral("  1 frame cut off by the end of the file or stream")));
        // A count of zero takes the plural ("0 bytes"), as does any count other than one.
        QVERIFY(lines.contains(
            QStringLiteral("  0 bytes outside frames (before the first FEND or between frames)")));
    }
};

QTEST_APPLESS_MAIN(TestReadingReport)
#include "test_reading_report.moc"
