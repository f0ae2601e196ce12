// SPDX-License-Identifier: GPL-3.0-or-later
// The recording of a live reception must read back as what was received: the
// same frames, byte for byte, stamped with the station's clock second by second
// unless the TNC stamps them itself.
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "core/utc_time.h"
#include "export/kiss_recording.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/recording_listener.h"
#include "tools/kiss_log_builder.h"

#include <QByteArrayList>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <sys/resource.h>
#include <vector>

using vantorel::core::KissReader;
using vantorel::core::TelemetryStore;
using vantorel::exports::KissRecording;
using vantorel::exports::recordingFileName;
using vantorel::testsupport::readFile;
using vantorel::testsupport::RecordingListener;
using vantorel::testsupport::writeFile;
namespace chrono = std::chrono;
namespace tools = vantorel::tools;

using vantorel::testsupport::FileSizeLimit;

namespace {

using Time = chrono::system_clock::time_point;

// 2026-12-13 04:10:00 UTC.
const Time BaseTime =
    chrono::sys_days{chrono::year{2026} / 12 / 13} + chrono::hours{4} + chrono::minutes{10};

// Checks KissRecording, which writes received KISS frames to a .kss file, and the helpers that
// name recordings and format UTC stamps. A Session opens a recording in a fresh folder on a clock
// the test moves through its now member. Each frame goes to record, optionally with the bytes as
// they were received, and log reads the file back. Readback feeds a log through KissReader into a
// TelemetryStore and RecordingListener, so tests can compare the reader's hex lines and timestamps
// with ones built by line and hexPart. The tests cover escaping, one station stamp per new second,
// TNC stamps (command 9) that end station stamps, batches held until endBatch or close, refusal to
// open existing files, and a write failure that stays set.
Time at(double seconds) {
    return BaseTime + chrono::round<chrono::milliseconds>(chrono::duration<double>(seconds));
}

// Copies the bytes into the vector type that record takes.
std::vector<std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A data frame as the deframer hands it on: command byte 0, AX.25 header,
// information field.
QByteArray dataFrame(const QByteArray& information) {
    return '\0' + QByteArray::fromStdString(tools::ax25Header()) + information;
}

// A command 9 frame, which the tests treat as the TNC's own timestamp; the text follows unescaped,
// since record escapes it when writing.
QByteArray stampFrame(const QByteArray& text) {
    return '\x09' + text;
}

// What the reader makes of a log.
struct Readback {
    TelemetryStore store;
    RecordingListener listener;

    // The whole log goes through readKissBytes in one call, and the listener collects every line
    // and timestamp the reader reports.
    explicit Readback(const QByteArray& log) {
        store.resetCounts();
        KissReader reader(store, listener);
        reader.readKissBytes(std::span(reinterpret_cast<const std::uint8_t*>(log.constData()),
                                       static_cast<std::size_t>(log.size())));
    }

    QByteArrayList lines() const {
        QByteArrayList list;
        for (const auto& line : listener.hexLines) {
            list += QByteArray::fromStdString(line);
        }
        return list;
    }
    QByteArrayList timestamps() const {
        QByteArrayList list;
        for (const auto& text : listener.timestamps) {
            list += QByteArray::fromStdString(text);
        }
        return list;
    }
};

// Each byte as two upper-case hex digits and a space, so bytes 0x0A 0xFF give "0A FF " with a
// trailing space.
QByteArray hexPart(const QByteArray& information) {
    QByteArray hex;
    for (const char byte : information) {
        hex += QByteArray(1, byte).toHex().toUpper() + ' ';
    }
    return hex;
}

// The line the listener should hold for a data frame: timestamp, the information length plus 18,
// then the hex. For example, "ab" at the base time gives "2026-12-13 04:10:00 UTC | 20 | 61 62 ".
QByteArray line(const QByteArray& timestamp, const QByteArray& information) {
    return timestamp + " | " + QByteArray::number(information.size() + 18) + " | " +
           hexPart(information);
}

// A recording in a fresh folder, on a clock the test sets.
struct Session {
    QTemporaryDir dir;
    Time now = BaseTime;
    // The clock lambda reads now each time it is called, so setting session.now between records
    // moves the recording's clock.
    KissRecording recording{[this] {
        return now;
    }};
    // dir is declared before path, so it already exists when path is built from it.
    QString path = dir.filePath(QStringLiteral("pass.kss"));

    // QVERIFY works in a constructor because it returns void; a failure is recorded and the
    // constructor returns early.
    Session() { QVERIFY2(recording.open(path.toStdString()), recording.errorString().c_str()); }

    bool record(const QByteArray& frame, const QByteArray& asReceived = {}) {
        return recording.record(bytesOf(frame), bytesOf(asReceived));
    }
    QByteArray log() const { return readFile(path); }
};

} // namespace

class TestKissRecording final : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void framesOnDisk_data();
    void framesOnDisk();
    void everyByteValueReadsBack();
    void batchIsWrittenWhole_data();
    void batchIsWrittenWhole();
    void stationStampsEachNewSecond_data();
    void stationStampsEachNewSecond();
    void tncTimestampsReplaceStationStamps_data();
    void tncTimestampsReplaceStationStamps();
    void neverReplacesAFile();
    void newRecordingTakesTheFirstFreeName();
    void cannotCreate_data();
    void cannotCreate();
    void writeFailureIsKept();
};

void TestKissRecording::names_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("timestamp");
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
    };
    QTest::newRow("afternoon") << utc(2026, 12, 13, 16, 45, 7) << "vantorel-20261213-164507.kss"
                               << "2026-12-13 16:45:07 UTC";
    // 999 ms must be cut off, so the name keeps 05 seconds rather than rounding to 06.
    QTest::newRow("milliseconds dropped, not rounded")
        << utc(2027, 1, 2, 3, 4, 5, 999) << "vantorel-20270102-030405.kss"
        << "2027-01-02 03:04:05 UTC";
    QTest::newRow("last second of a leap year")
        << utc(2028, 12, 31, 23, 59, 59) << "vantorel-20281231-235959.kss"
        << "2028-12-31 23:59:59 UTC";
    QTest::newRow("leap day") << utc(2028, 2, 29, 0, 0, 0) << "vantorel-20280229-000000.kss"
                              << "2028-02-29 00:00:00 UTC";
}

void TestKissRecording::names() {
    QFETCH(QDateTime, time);
    QFETCH(QString, fileName);
    QFETCH(QString, timestamp);
    // Far from UTC: the local zone must play no part.
    qputenv("TZ", "Pacific/Chatham");
    // tzset makes the C library pick up the changed TZ at once, so a conversion through local time
    // would show the zone's offset.
    tzset();
    // Whole milliseconds since the epoch, so the row keeps its 999 ms.
    const Time point{chrono::milliseconds{time.toMSecsSinceEpoch()}};
    QCOMPARE(QString::fromStdString(recordingFileName(point)), fileName);
    QCOMPARE(QString::fromStdString(vantorel::core::utcTimestampText(point)), timestamp);
}

void TestKissRecording::framesOnDisk_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("asReceived");
    QTest::addColumn<QByteArray>("written");
    // Each frame goes out between FENDs (0xC0); a FEND inside becomes FESC TFEND (DB DC) and a
    // FESC becomes FESC TFESC (DB DD).
    QTest::newRow("plain bytes") << QByteArray("\x00\x01\x02", 3) << QByteArray()
                                 << QByteArray("\xC0\x00\x01\x02\xC0", 5);
    QTest::newRow("FEND and FESC escaped") << QByteArray("\x00\xC0\xDB", 3) << QByteArray()
                                           << QByteArray("\xC0\x00\xDB\xDC\xDB\xDD\xC0", 7);
    // TFEND and TFESC mean something only after FESC, so on their own they are written as they
    // are.
    QTest::newRow("TFEND and TFESC alone stay")
        << QByteArray("\x00\xDC\xDD", 3) << QByteArray() << QByteArray("\xC0\x00\xDC\xDD\xC0", 5);
    QTest::newRow("FESC before TFEND") << QByteArray("\x00\xDB\xDC", 3) << QByteArray()
                                       << QByteArray("\xC0\x00\xDB\xDD\xDC\xC0", 6);
    // The command byte is escaped like any other byte.
    QTest::newRow("FEND as the command byte")
        << QByteArray("\xC0\x05", 2) << QByteArray() << QByteArray("\xC0\xDB\xDC\x05\xC0", 5);
    // The frame the reader makes of a lone FESC between FENDs.
    QTest::newRow("no bytes at all")
        << QByteArray() << QByteArray() << QByteArray("\xC0\xDB\xC0", 3);
    // The bytes as they came, where the reader has them, go out unchanged:
    // the reader makes the same frame of them again.
    QTest::newRow("as received, escapes kept")
        << QByteArray("\x00\xC0\xDB", 3) << QByteArray("\x00\xDB\xDC\xDB\xDD", 5)
        << QByteArray("\xC0\x00\xDB\xDC\xDB\xDD\xC0", 7);
    // A FESC followed by a byte other than TFEND or TFESC, and a FESC at the very end, go out as
    // they were received.
    QTest::newRow("as received, bad escape and trailing FESC kept")
        << QByteArray("\x00\x41", 2) << QByteArray("\x00\xDB\x41\xDB", 4)
        << QByteArray("\xC0\x00\xDB\x41\xDB\xC0", 6);
}

void TestKissRecording::framesOnDisk() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, asReceived);
    QFETCH(QByteArray, written);
    Session session;
    // The first record of a recording is preceded by a station stamp: a command 9 frame with the
    // clock's second, here the base time.
    const QByteArray stamp = "\xC0\x09" + QByteArray("2026-12-13 04:10:00 UTC") + '\xC0';
    QVERIFY(session.record(frame, asReceived));
    // On disk at once, before any close.
    QCOMPARE(session.log(), stamp + written);
    // 0.5 s is still in the same second, so no new stamp is written and the second frame follows
    // straight on.
    session.now = at(0.5);
    QVERIFY(session.record(frame, asReceived));
    QCOMPARE(session.log(), stamp + written + written);
}

void TestKissRecording::everyByteValueReadsBack() {
    // Every byte value in the information field, in frames short enough for
    // the reader to keep whole, a frame of no bytes, and every value once as
    // the command byte.
    Session session;
    QByteArrayList expected;
    // Four frames of 64 consecutive byte values each cover 0 to 255.
    for (int first = 0; first < 256; first += 64) {
        QByteArray information;
        for (int value = first; value < first + 64; ++value) {
            information += static_cast<char>(value);
        }
        QVERIFY(session.record(dataFrame(information)));
        expected += line("2026-12-13 04:10:00 UTC", information);
    }
    // An empty frame reads back as a line of length 1 with no hex.
    QVERIFY(session.record({}));
    expected += "2026-12-13 04:10:00 UTC | 1 | ";
    int timestampFrames = 0;
    for (int command = 0; command < 256; ++command) {
        QByteArray frame = dataFrame("\xB9\x01");
        frame[0] = static_cast<char>(command);
        // Command 9 would make the frame a timestamp, so for that value a real stamp frame is sent
        // and counted instead of a data line being expected.
        if (command == 9) {
            frame = stampFrame("2026-12-13 04:10:00 UTC");
            ++timestampFrames;
        } else {
            expected += line("2026-12-13 04:10:00 UTC", "\xB9\x01");
        }
        QVERIFY(session.record(frame));
    }
    QVERIFY(session.recording.close());
    const Readback readback(session.log());
    QCOMPARE(readback.lines(), expected);
    // One station stamp at the start, plus one for each TNC stamp frame.
    QCOMPARE(readback.timestamps().size(), 1 + timestampFrames);
}

void TestKissRecording::batchIsWrittenWhole_data() {
    QTest::addColumn<bool>("endedByClose");
    QTest::newRow("endBatch") << false;
    QTest::newRow("close in the middle of a batch") << true;
}

// A burst's frames go out with one write when its piece is taken, as the
// same bytes as frame by frame, and the station stamp is still handed back
// at once for the session to show.
void TestKissRecording::batchIsWrittenWhole() {
    QFETCH(bool, endedByClose);
    // The burst has FEND and FESC inside and ends in an empty frame, so escaping is exercised
    // within a batch as well.
    const QList<QByteArray> burst{dataFrame("\x00\xB9\xC0"), dataFrame("\x00\xB9\xDB"),
                                  QByteArray()};
    // The same frames at the same times, one write each.
    Session single;
    QVERIFY(single.record(dataFrame("\x00\xB9\x01")));
    // 1.5 s falls in a new second, so a station stamp goes before the burst's first frame.
    single.now = at(1.5);
    for (const QByteArray& frame : burst) {
        QVERIFY(single.record(frame));
    }

    Session batched;
    QVERIFY(batched.record(dataFrame("\x00\xB9\x01")));
    const QByteArray before = batched.log();
    batched.now = at(1.5);
    batched.recording.beginBatch();
    for (const QByteArray& frame : burst) {
        QVERIFY(batched.record(frame));
        // Handed back at once, for the session to show before the frame.
        QCOMPARE(batched.recording.stationStamp().empty(), &frame != &burst.front());
    }
    // Nothing reaches the file until the batch ends.
    QCOMPARE(batched.log(), before);
    QVERIFY(endedByClose ? batched.recording.close() : batched.recording.endBatch());
    // The batched file must match, byte for byte, the file written frame by frame.
    QCOMPARE(batched.log(), single.log());
    // Four lines: the first frame and the three of the burst.
    QCOMPARE(Readback(batched.log()).lines().size(), 4);
}

void TestKissRecording::stationStampsEachNewSecond_data() {
    QTest::addColumn<QList<double>>("arrivals");
    QTest::addColumn<QStringList>("stamps");
    QTest::newRow("all in one second")
        << QList<double>{0.0, 0.3, 0.999} << QStringList{QStringLiteral("2026-12-13 04:10:00 UTC")};
    // 0.2 and 1.0 fall in seconds 0 and 1, 1.5 shares second 1, and 4.9 falls in second 4; seconds
    // 2 and 3 get no stamp because nothing arrived in them.
    QTest::newRow("each new second, gaps skipped")
        << QList<double>{0.2, 1.0, 1.5, 4.9}
        << QStringList{QStringLiteral("2026-12-13 04:10:00 UTC"),
                       QStringLiteral("2026-12-13 04:10:01 UTC"),
                       QStringLiteral("2026-12-13 04:10:04 UTC")};
    // A stamp is written whenever the second differs from the last one written, even going
    // backwards: 5 then 2, while 2.5 shares second 2.
    QTest::newRow("clock set back") << QList<double>{5.0, 2.0, 2.5}
                                    << QStringList{QStringLiteral("2026-12-13 04:10:05 UTC"),
                                                   QStringLiteral("2026-12-13 04:10:02 UTC")};
    // 71400 s is 19 h 50 min, so 71399.5 s after 04:10:00 is 23:59:59.5 and 71400.25 s is
    // 00:00:00.25 on the next day.
    QTest::newRow("past midnight") << QList<double>{71399.5, 71400.25}
                                   << QStringList{QStringLiteral("2026-12-13 23:59:59 UTC"),
                                                  QStringLiteral("2026-12-14 00:00:00 UTC")};
}

void TestKissRecording::stationStampsEachNewSecond() {
    QFETCH(QList<double>, arrivals);
    QFETCH(QStringList, stamps);
    Session session;
    QByteArrayList expectedLines;
    QByteArrayList expectedStamps;
    for (qsizetype i = 0; i < arrivals.size(); ++i) {
        session.now = at(arrivals[i]);
        const QByteArray information = "\x00\x88\x00" + QByteArray::number(i);
        QVERIFY(session.record(dataFrame(information)));
        const QByteArray stamp =
            QByteArray::fromStdString(vantorel::core::utcTimestampText(session.now));
        // Handed back for the session to show, exactly when one was written.
        const auto& handed = session.recording.stationStamp();
        // A stamp is expected when none was written yet or when this arrival's second differs from
        // the last one.
        if (expectedStamps.isEmpty() || expectedStamps.last() != stamp) {
            expectedStamps += stamp;
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(handed.data()),
                                static_cast<qsizetype>(handed.size())),
                     stampFrame(stamp));
        } else {
            QVERIFY(handed.empty());
        }
        // Each data line carries the stamp in force when it was recorded.
        expectedLines += line(stamp, information);
    }
    QVERIFY(session.recording.close());
    const Readback readback(session.log());
    QCOMPARE(readback.lines(), expectedLines);
    QByteArrayList stampTexts;
    for (const auto& stamp : stamps) {
        stampTexts += stamp.toLatin1();
    }
    QCOMPARE(readback.timestamps(), stampTexts);
    QCOMPARE(expectedStamps, stampTexts);
}

void TestKissRecording::tncTimestampsReplaceStationStamps_data() {
    QTest::addColumn<bool>("dataFrameFirst");
    QTest::addColumn<QByteArray>("tncStamp");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("TNC stamps from the start")
        << false << QByteArray("2015-07-13 12:34:56 UTC;433.800 MHz")
        << QByteArray("2015-07-13 12:34:56 UTC");
    QTest::newRow("TNC stamps after a data frame")
        << true << QByteArray("2015-07-13 12:34:56 UTC") << QByteArray("2015-07-13 12:34:56 UTC");
    // gr-satellites: 8 bytes of milliseconds since 1970, FEND and FESC among them.
    QTest::newRow("gr-satellites milliseconds")
        << false << QByteArray("\x00\x00\x01\xC0\xDB\xC0\xDB\x00", 8)
        << QByteArray("2031-02-02 20:56:37 UTC");
    // Any command 9 frame is the TNC's own clock, even one the reader ignores.
    QTest::newRow("TNC stamp without UTC") << false << QByteArray("no time") << QByteArray();
}

void TestKissRecording::tncTimestampsReplaceStationStamps() {
    QFETCH(bool, dataFrameFirst);
    QFETCH(QByteArray, tncStamp);
    QFETCH(QByteArray, shown);
    Session session;
    QByteArrayList expectedLines;
    QByteArrayList expectedStamps;
    if (dataFrameFirst) {
        QVERIFY(session.record(dataFrame("first")));
        expectedLines += line("2026-12-13 04:10:00 UTC", "first");
        expectedStamps += "2026-12-13 04:10:00 UTC";
    }
    session.now = at(1.5);
    // The TNC stamp arrives at 1.5 s, a new second, yet no station stamp is handed back for it.
    QVERIFY(session.record(stampFrame(tncStamp)));
    QVERIFY(session.recording.stationStamp().empty());
    if (!shown.isEmpty()) {
        expectedStamps += shown;
    }
    // Seconds 2 to 5 are each new, yet still no station stamp follows: once a TNC stamp has been
    // seen, data lines carry the TNC's time.
    for (double second = 2.0; second < 6.0; second += 1.0) {
        session.now = at(second);
        QVERIFY(session.record(dataFrame("later")));
        QVERIFY(session.recording.stationStamp().empty());
        // In the "no time" row shown is empty, so the lines are expected with an empty timestamp.
        expectedLines += line(shown, "later");
    }
    QVERIFY(session.recording.close());
    const Readback readback(session.log());
    QCOMPARE(readback.lines(), expectedLines);
    QCOMPARE(readback.timestamps(), expectedStamps);
}

void TestKissRecording::neverReplacesAFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("vantorel-20261213-041000.kss"));
    const QByteArray earlier("\xC0\x00earlier pass\xC0", 14);
    QVERIFY(writeFile(path, earlier));
    KissRecording recording;
    // open refuses an existing path with EEXIST; record and close then fail as well, and the
    // earlier pass stays as it was.
    QVERIFY(!recording.open(path.toStdString()));
    QCOMPARE(QByteArray::fromStdString(recording.errorString()), QByteArray("File exists"));
    QVERIFY(!recording.record(bytesOf(dataFrame("x"))));
    QVERIFY(!recording.close());
    QCOMPARE(readFile(path), earlier);
}

// Sessions started within one second share the second's name: each takes the
// next number, and no file already there is opened.
void TestKissRecording::newRecordingTakesTheFirstFreeName() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray earlier("earlier");
    // The -2 name is taken beforehand, so after the plain name the next free numbers are 3 and 4.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("vantorel-20261213-041000-2.kss")), earlier));
    const QStringList expected{QStringLiteral("vantorel-20261213-041000.kss"),
                               QStringLiteral("vantorel-20261213-041000-3.kss"),
                               QStringLiteral("vantorel-20261213-041000-4.kss")};
    std::vector<std::unique_ptr<KissRecording>> recordings;
    for (const QString& name : expected) {
        recordings.push_back(std::make_unique<KissRecording>());
        // at(0.9) still falls in 04:10:00, so all three recordings share that second's name.
        QVERIFY(recordings.back()->openNew(dir.path().toStdString(), at(0.9)));
        QCOMPARE(QString::fromStdString(recordings.back()->path()), dir.filePath(name));
    }
    QCOMPARE(readFile(dir.filePath(QStringLiteral("vantorel-20261213-041000-2.kss"))), earlier);

    KissRecording nowhere;
    // openNew into a folder that does not exist fails with ENOENT.
    QVERIFY(!nowhere.openNew(dir.filePath(QStringLiteral("missing")).toStdString(), at(0)));
    QCOMPARE(QByteArray::fromStdString(nowhere.errorString()),
             QByteArray("No such file or directory"));
}

void TestKissRecording::cannotCreate_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("missing folder")
        << QStringLiteral("missing/pass.kss") << QByteArray("No such file or directory");
    QTest::newRow("folder is a file")
        << QStringLiteral("plain/pass.kss") << QByteArray("Not a directory");
    // open refuses any existing path, so the name of a directory gives EEXIST.
    QTest::newRow("name of a folder") << QStringLiteral("folder") << QByteArray("File exists");
}

void TestKissRecording::cannotCreate() {
    QFETCH(QString, relativePath);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("plain")), "keep"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    KissRecording recording;
    QVERIFY(!recording.open(dir.filePath(relativePath).toStdString()));
    // A failed open leaves the recording closed.
    QVERIFY(!recording.isOpen());
    QCOMPARE(QByteArray::fromStdString(recording.errorString()), reason);
}

void TestKissRecording::writeFailureIsKept() {
    Session session;
    const QByteArray frame = dataFrame(QByteArray(40, 'a'));
    QVERIFY(session.record(frame));
    const QByteArray before = session.log();
    {
        // Room for a part of the next frame only: a full disk in the middle of a write.
        const FileSizeLimit limit(static_cast<rlim_t>(before.size() + 20));
        session.now = at(0.5);
        // The write is cut partway through the frame, so record fails with EFBIG.
        QVERIFY(!session.record(frame));
        QCOMPARE(QByteArray::fromStdString(session.recording.errorString()),
                 QByteArray("File too large"));
    }
    // The recording stays failed, and says so, even where the disk has room again.
    session.now = at(0.7);
    // At 0.7 s the limit is gone, yet record still fails, because the first error is kept.
    QVERIFY(!session.record(frame));
    QVERIFY(!session.recording.close());
    QCOMPARE(QByteArray::fromStdString(session.recording.errorString()),
             QByteArray("File too large"));
    // The frames before the failure read back whole; the cut one is finished as
    // the reader finishes any cut-off frame.
    const QByteArray log = session.log();
    QVERIFY(log.startsWith(before));
    const Readback readback(log);
    // value(0) gives an empty array rather than failing the comparison with an error if the reader
    // returned no line.
    QCOMPARE(readback.lines().value(0), line("2026-12-13 04:10:00 UTC", QByteArray(40, 'a')));
}

QTEST_GUILESS_MAIN(TestKissRecording)
#include "test_kiss_recording.moc"
