// SPDX-License-Identifier: GPL-3.0-or-later
// The KISS reader: framing, escapes, hex-dump lines, timestamps, files.
#include "core/kiss_encoder.h"
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "tests/support/files.h"
#include "tests/support/recording_listener.h"
#include "tests/support/report_counts.h"
#include "tools/kiss_log_builder.h"

#include <QByteArrayList>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <span>
#include <string>
#include <unistd.h>

using vantorel::core::KissReader;
using vantorel::core::TelemetryStore;
using vantorel::testsupport::RecordingListener;
namespace tools = vantorel::tools;

using vantorel::testsupport::reportCounts;
namespace {

// Bytes from hex text: "C0 00 H 41 C0", where H stands for a 16-byte AX.25
// header, so a data frame's information field starts right after it.
QByteArray hexBytes(const char* text) {
    QByteArray bytes;
    // Splitting on single spaces leaves empty tokens where spaces repeat; these are skipped. "H"
    // alone expands to the header, and every other token goes through QByteArray::fromHex, so "C0"
    // gives one byte.
    for (const QByteArray& token : QByteArray(text).split(' ')) {
        if (token.isEmpty()) {
            continue;
        }
        if (token == "H") {
            bytes += QByteArray::fromStdString(tools::ax25Header());
        } else {
            bytes += QByteArray::fromHex(token);
        }
    }
    return bytes;
}

// Views the array's storage as unsigned bytes without copying. The span is valid only while the
// array lives, which holds for a temporary log until the end of the full expression that reads it.
std::span<const std::uint8_t> asBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// Views the string's bytes in the same way, with the same lifetime rule: the string must outlive
// the read call.
std::span<const std::uint8_t> asBytes(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Turns the listener's strings into a QByteArrayList, so QCOMPARE can compare them with a row's
// list and print both on failure.
QByteArrayList toList(const std::vector<std::string>& texts) {
    QByteArrayList list;
    for (const auto& text : texts) {
        list += QByteArray::fromStdString(text);
    }
    return list;
}

// "AA BB ..." as the hex part shows n bytes counting up from first.
QByteArray hexRun(int first, int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i) {
        // `& 0xFF` wraps past FF back to 00, and each byte is written as two upper-case digits and
        // a space, the layout of a line's hex part; for example, hexRun(0xFE, 3) gives "FE FF 00
        // ".
        text += QByteArray::number((first + i) & 0xFF, 16).rightJustified(2, '0').toUpper() + ' ';
    }
    return text;
}

// store and listener are declared before reader, so the language constructs them first and
// destroys them after it; the reader is handed both when it is built.
struct Reading {
    TelemetryStore store;
    RecordingListener listener;
    KissReader reader{store, listener};
};

} // namespace

// QTest runs each private slot as a test; a slot named X_data fills the rows that X then reads
// with QFETCH, once per row.
class TestKissReader final : public QObject {
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void longFrames_data();
    void longFrames();
    void garbageWithoutFend();
    void everyByteValueRoundTrips();
    void timestampFrames_data();
    void timestampFrames();
    void timestampCarriesAcrossFiles();
    void yieldsAfterEveryFrameAndStops();
    void hexDumpSkippedWhenNotWanted();
    void readingReport_data();
    void readingReport();
    void reportIsPerReading();
    void fileMatchesBytes();
    void streamMatchesBytes();
    void escapeSplitAcrossReadChunks();
    void missingFileStillFinishes();
    void unreadableFileReportsWhy();
    void emptyPathCallsNothing();
};

// A line is "timestamp | count | bytes ". The count is the frame's positions plus one: the command
// is position 1, the header 2..17, and the bytes listed start at 18. For example, 00 H 01 02 is 19
// positions, shown as 20.
void TestKissReader::framing_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArrayList>("lines");

    // The C0 C0 between the two frames is an empty frame and gives no line.
    QTest::newRow("frames with their own FENDs")
        << hexBytes("C0 00 H 01 02 C0 C0 00 H 03 04 C0")
        << QByteArrayList{" | 20 | 01 02 ", " | 20 | 03 04 "};
    // One FEND both closes the first frame and opens the second.
    QTest::newRow("shared FEND") << hexBytes("C0 00 H 01 C0 00 H 02 C0")
                                 << QByteArrayList{" | 19 | 01 ", " | 19 | 02 "};
    QTest::newRow("FEND run") << hexBytes("C0 C0 C0 C0 00 H 01 C0 C0 C0 00 H 02 C0 C0")
                              << QByteArrayList{" | 19 | 01 ", " | 19 | 02 "};
    // The AA BB between FENDs forms a frame of 2 positions, shown as count 3 with an empty hex
    // part, since it has no position 18.
    QTest::newRow("stray bytes between frames")
        << hexBytes("C0 00 H 01 C0 AA BB C0 00 H 02 C0")
        << QByteArrayList{" | 19 | 01 ", " | 3 | ", " | 19 | 02 "};
    // Everything before the first FEND is skipped, even bytes shaped like a frame, so only the 01
    // frame shows.
    QTest::newRow("bytes before first FEND")
        << hexBytes("AA BB 00 H 05 C0 00 H 01 C0") << QByteArrayList{" | 19 | 01 "};
    // Without any FEND there is no frame at all, not even a cut-off one.
    QTest::newRow("no FEND at all") << hexBytes("00 H 01 02") << QByteArrayList{};
    QTest::newRow("empty frame") << hexBytes("C0 C0") << QByteArrayList{};
    QTest::newRow("empty log") << QByteArray() << QByteArrayList{};
    // Command and header are 17 positions, and none of them reaches the hex part.
    QTest::newRow("header only") << hexBytes("C0 00 H C0") << QByteArrayList{" | 18 | "};
    // DB DC decodes to C0 and takes one position, so two information bytes give 20.
    QTest::newRow("FESC TFEND") << hexBytes("C0 00 H DB DC 01 C0")
                                << QByteArrayList{" | 20 | C0 01 "};
    QTest::newRow("FESC TFESC") << hexBytes("C0 00 H DB DD 01 C0")
                                << QByteArrayList{" | 20 | DB 01 "};
    // A FESC before an ordinary byte is dropped and the byte is kept as it is. That leaves 01 41
    // 42, three information bytes, count 21.
    QTest::newRow("FESC other") << hexBytes("C0 00 H 01 DB 41 42 C0")
                                << QByteArrayList{" | 21 | 01 41 42 "};
    // The second FESC follows a FESC, so it is kept literally; the DC after it is then a plain
    // byte, not a TFEND.
    QTest::newRow("FESC FESC") << hexBytes("C0 00 H DB DB DC C0")
                               << QByteArrayList{" | 20 | DB DC "};
    // TFEND and TFESC have meaning only right after a FESC.
    QTest::newRow("bare TFEND TFESC")
        << hexBytes("C0 00 H DC DD C0") << QByteArrayList{" | 20 | DC DD "};
    // The FESC just before the closing FEND is dropped, and the escape does not carry into the
    // next frame, whose leading DC stays DC.
    QTest::newRow("FESC at frame end") << hexBytes("C0 00 H 01 DB C0 C0 00 H DC 02 C0")
                                       << QByteArrayList{" | 19 | 01 ", " | 20 | DC 02 "};
    // The escape pair in the command position decodes to one byte in one position, so the frame
    // still has 18 positions.
    QTest::newRow("escaped command byte")
        << hexBytes("C0 DB DC H 01 C0") << QByteArrayList{" | 19 | 01 "};
    // The end of the log closes the last frame as though a FEND followed.
    QTest::newRow("truncated last frame")
        << hexBytes("C0 00 H 01 C0 00 H 02 03") << QByteArrayList{" | 19 | 01 ", " | 20 | 02 03 "};
    // A trailing FESC with nothing after it is dropped and does not count.
    QTest::newRow("truncated after FESC")
        << hexBytes("C0 00 H 02 DB") << QByteArrayList{" | 19 | 02 "};
    // A FESC is a byte between FENDs, though it takes no position.
    QTest::newRow("truncated to a lone FESC") << hexBytes("C0 DB") << QByteArrayList{" | 1 | "};
    // Here the FESC frame sits between shared FENDs, and the data frames on either side of it come
    // out unchanged.
    QTest::newRow("lone FESC between frames")
        << hexBytes("C0 00 H 01 C0 DB C0 00 H 02 C0")
        << QByteArrayList{" | 19 | 01 ", " | 1 | ", " | 19 | 02 "};
    // The lone-FESC frame after a timestamp frame carries that timestamp in its line, so
    // timestamps stamp every line, not only data frames.
    QTest::newRow("lone FESC after a timestamp frame")
        << hexBytes("C0 09 31 20 55 54 43 C0 DB C0") << QByteArrayList{"1 UTC | 1 | "};
    // Twelve information bytes make 1 + 16 + 12 = 29 positions, shown as 30.
    QTest::newRow("frameCount 30")
        << hexBytes("C0 00 H 00 01 02 03 04 05 06 07 08 09 0A 0B C0")
        << QByteArrayList{" | 30 | 00 01 02 03 04 05 06 07 08 09 0A 0B "};
}

// Each readKissBytes call finishes exactly one file, even for an empty log or one with no frames.
void TestKissReader::framing() {
    QFETCH(QByteArray, log);
    QFETCH(QByteArrayList, lines);

    Reading r;
    r.reader.readKissBytes(asBytes(log));
    QCOMPARE(toList(r.listener.hexLines), lines);
    QCOMPARE(r.listener.filesFinished, 1);
}

void TestKissReader::longFrames_data() {
    QTest::addColumn<int>("informationBytes");
    QTest::addColumn<QByteArray>("line");

    // Information bytes 18..frameCount-1; only positions up to 255 are shown.
    QTest::newRow("frameCount 255") << 237 << " | 255 | " + hexRun(0, 237);
    // 238 information bytes fill positions 18..255 exactly, which gives count 256 with every byte
    // shown.
    QTest::newRow("frameCount 256") << 238 << " | 256 | " + hexRun(0, 238);
    // 282 bytes make 299 positions and count 300, but the hex part stops at position 255, so the
    // last 44 bytes are counted and not listed.
    QTest::newRow("frameCount 300") << 282 << " | 300 | " + hexRun(0, 238);
}

void TestKissReader::longFrames() {
    QFETCH(int, informationBytes);
    QFETCH(QByteArray, line);

    std::string info;
    for (int i = 0; i < informationBytes; ++i) {
        // i & 0xFF cycles 00..FF, so the information includes C0 and DB. The builder escapes these
        // and the reader must decode them for the line to match hexRun.
        info += static_cast<char>(i & 0xFF);
    }
    tools::KissLogBuilder log;
    // The second frame is a short Status packet, checked below both as a line and as a stored
    // record.
    log.data(info).data(std::string("\x01\x88\x00\x05\x00", 5));
    Reading r;
    r.reader.readKissBytes(asBytes(log.bytes()));
    QCOMPARE(r.listener.hexLines.size(), std::size_t{2});
    QCOMPARE(QByteArray::fromStdString(r.listener.hexLines[0]), line);
    // The long frame leaves nothing behind for the short one after it.
    QCOMPARE(QByteArray::fromStdString(r.listener.hexLines[1]),
             QByteArray(" | 23 | 01 88 00 05 00 "));
    // Slots start at 1: the single stored Status record is record 1, with 5 at value index 30.
    QCOMPARE(r.store.count(vantorel::core::ChannelGroup::Status), 1);
    QCOMPARE(r.store.record(vantorel::core::ChannelGroup::Status, 1).values[30], 5.0);
}

void TestKissReader::garbageWithoutFend() {
    // One FEND, then 3 MiB without another: a single frame cut off by the end of
    // the file, counted to its last byte, across several read chunks. Every
    // 1000th byte is an escape pair, which takes one position.
    constexpr int Pairs = 3000;
    // 3 << 20 loop steps, each one position whether it writes an A or a DB DC pair, so the frame
    // has Plain positions and count Plain + 1.
    constexpr int Plain = 3 << 20;
    QByteArray log(1, '\xC0');
    // Reserves room for the opening FEND and every step written as a pair. Only Pairs steps are
    // pairs, so this is more than enough.
    log.reserve(Plain + 2 * Pairs + 1);
    for (int i = 0; i < Plain; ++i) {
        // Steps 999, 1999, … up to 2999999 write the pair, 3000 in all. The first of them is
        // position 1000, so every position shown is 41.
        log += i % 1000 == 999 && i / 1000 < Pairs ? QByteArray("\xDB\xDC") : QByteArray(1, 'A');
    }
    const QByteArray expected = " | " + QByteArray::number(Plain + 1) + " | " + [] {
        QByteArray hex;
        // Positions 18..255 give 238 copies of "41 ".
        for (int position = 18; position <= 255; ++position) {
            hex += "41 ";
        }
        return hex;
    }();

    // The same bytes read from memory and from a file must each give this one line.
    Reading fromBytes;
    fromBytes.reader.readKissBytes(asBytes(log));
    QCOMPARE(toList(fromBytes.listener.hexLines), QByteArrayList{expected});

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("garbage.kss"));
    QVERIFY(vantorel::testsupport::writeFile(path, log));
    Reading fromFile;
    // readKissFile returns true for a file it could read, even though the file's only frame is cut
    // off.
    QVERIFY(fromFile.reader.readKissFile(path.toStdString()));
    QCOMPARE(toList(fromFile.listener.hexLines), QByteArrayList{expected});
}

void TestKissReader::everyByteValueRoundTrips() {
    std::string log;
    for (int value = 0; value < 256; ++value) {
        // 256 frames with command 0, each the header, the value and 00: 19 positions, count 20.
        // appendKissFrame escapes the C0 and DB values.
        const std::string payload = tools::ax25Header() + static_cast<char>(value) + '\x00';
        vantorel::core::appendKissFrame(log, 0, payload);
    }
    // Every byte value as the command byte too, except the timestamp command.
    for (int value = 0; value < 256; ++value) {
        // Command 9 frames are taken as timestamps and give no hex-dump line, so 9 is left out.
        // Each of the other 255 frames has 18 positions.
        if (value != 9) {
            vantorel::core::appendKissFrame(log, static_cast<std::uint8_t>(value),
                                            tools::ax25Header() + '\x7E');
        }
    }
    Reading r;
    r.reader.readKissBytes(asBytes(log));
    // The 256 data lines come first, then the 255 command lines.
    QCOMPARE(r.listener.hexLines.size(), std::size_t{256 + 255});
    for (int value = 0; value < 256; ++value) {
        // Line i shows value i then 00, so C0 and DB come back unescaped.
        QCOMPARE(QByteArray::fromStdString(r.listener.hexLines[static_cast<std::size_t>(value)]),
                 " | 20 | " + hexRun(value, 1) + "00 ");
    }
    for (std::size_t i = 256; i < r.listener.hexLines.size(); ++i) {
        QCOMPARE(QByteArray::fromStdString(r.listener.hexLines[i]), QByteArray(" | 19 | 7E "));
    }
}

void TestKissReader::timestampFrames_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArrayList>("shown");
    QTest::addColumn<QByteArray>("timestamp");
    QTest::addColumn<QByteArrayList>("lines");

    // Each stamp is followed by one data frame carrying 01, so each stamp gives exactly one line
    // stamped with what it left in force.
    const auto log = [](std::initializer_list<std::string_view> stamps) {
        tools::KissLogBuilder builder;
        for (const auto stamp : stamps) {
            builder.timestamp(stamp).data("\x01");
        }
        return QByteArray::fromStdString(builder.bytes());
    };

    // The text up to the first semicolon is what is shown and stamped; the rest is dropped.
    QTest::newRow("field 0") << log({"2015-07-13 12:34:56 UTC;433.800 MHz;x"})
                             << QByteArrayList{"2015-07-13 12:34:56 UTC"}
                             << QByteArray("2015-07-13 12:34:56 UTC")
                             << QByteArrayList{"2015-07-13 12:34:56 UTC | 19 | 01 "};
    // Without a semicolon, the whole text is the first field.
    QTest::newRow("no semicolon") << log({"12:34:56 UTC"}) << QByteArrayList{"12:34:56 UTC"}
                                  << QByteArray("12:34:56 UTC")
                                  << QByteArrayList{"12:34:56 UTC | 19 | 01 "};
    // UTC in a later field still makes the frame a timestamp, and the kept first field has no UTC
    // in it.
    QTest::newRow("UTC only in a later field")
        << log({"12:34:56;UTC"}) << QByteArrayList{"12:34:56"} << QByteArray("12:34:56")
        << QByteArrayList{"12:34:56 | 19 | 01 "};
    // The match on UTC is case-sensitive. The second frame is not shown, yet it clears the
    // timestamp, so the line after it starts empty.
    QTest::newRow("lower-case utc empties it")
        << log({"10:00 UTC", "11:00 utc"}) << QByteArrayList{"10:00 UTC"} << QByteArray()
        << QByteArrayList{"10:00 UTC | 19 | 01 ", " | 19 | 01 "};
    // An empty timestamp frame also clears the timestamp without being shown.
    QTest::newRow("empty timestamp frame")
        << log({"10:00 UTC", ""}) << QByteArrayList{"10:00 UTC"} << QByteArray()
        << QByteArrayList{"10:00 UTC | 19 | 01 ", " | 19 | 01 "};
    // Bytes above 7F pass through unchanged, both in what is shown and in the lines.
    QTest::newRow("Latin-1 byte") << log({"12:00\xB0 UTC"}) << QByteArrayList{"12:00\xB0 UTC"}
                                  << QByteArray("12:00\xB0 UTC")
                                  << QByteArrayList{"12:00\xB0 UTC | 19 | 01 "};
    // The builder escapes C0 and DB in the text, and the reader gives them back as they were.
    QTest::newRow("escaped FEND in text")
        << log({"12\xC0\xDB UTC"}) << QByteArrayList{"12\xC0\xDB UTC"}
        << QByteArray("12\xC0\xDB UTC") << QByteArrayList{"12\xC0\xDB UTC | 19 | 01 "};

    // Positions above 255 are not part of the text: "UTC" at 256.. does not count.
    const std::string padding(254, 'x');
    // The command is position 1, so the 254 x fill 2..255 and UTC sits at 256..258, out of reach.
    // This frame only clears the timestamp.
    QTest::newRow("UTC beyond position 255")
        << log({"1 UTC", padding + "UTC"}) << QByteArrayList{"1 UTC"} << QByteArray()
        << QByteArrayList{"1 UTC | 19 | 01 ", " | 19 | 01 "};
    // The 250 y fill positions 2..251, UTC is at 252..254 and the semicolon at 255. UTC is within
    // reach and ends the first field.
    QTest::newRow("text cut at position 255")
        << log({std::string(250, 'y') + "UTC;z"}) << QByteArrayList{QByteArray(250, 'y') + "UTC"}
        << QByteArray(250, 'y') + "UTC" << QByteArrayList{QByteArray(250, 'y') + "UTC | 19 | 01 "};
}

void TestKissReader::timestampFrames() {
    QFETCH(QByteArray, log);
    QFETCH(QByteArrayList, shown);
    QFETCH(QByteArray, timestamp);
    QFETCH(QByteArrayList, lines);

    Reading r;
    r.reader.readKissBytes(asBytes(log));
    // Only frames taken as timestamps reach showTimestamp; frames that merely clear it do not.
    QCOMPARE(toList(r.listener.timestamps), shown);
    // The timestamp in force at the end stamps the last frame's line.
    QVERIFY(QByteArray::fromStdString(r.listener.hexLines.back())
                .startsWith(QByteArray(timestamp + " | ")));
    QCOMPARE(toList(r.listener.hexLines), lines);
}

// Two readKissBytes calls on one reader. The timestamp set in the first reading still stamps the
// second reading's first packet, and each call finishes one file.
void TestKissReader::timestampCarriesAcrossFiles() {
    tools::KissLogBuilder first;
    first.timestamp("2015-07-13 12:00:00 UTC").status(1);
    tools::KissLogBuilder second;
    second.status(2).timestamp("2015-07-13 13:00:00 UTC").status(3);

    Reading r;
    r.store.resetCounts();
    r.reader.readKissBytes(asBytes(first.bytes()));
    r.reader.readKissBytes(asBytes(second.bytes()));
    QCOMPARE(r.listener.filesFinished, 2);
    const auto status = vantorel::core::ChannelGroup::Status;
    QCOMPARE(r.store.count(status), 3);
    QCOMPARE(std::string(r.store.record(status, 2).timestamp.view()),
             std::string("2015-07-13 12:00:00 UTC"));
    // The builder's status argument comes back as value index 30, which shows that slot 2 is the
    // second log's first packet.
    QCOMPARE(r.store.record(status, 2).values[30], 2.0);
    QCOMPARE(std::string(r.store.record(status, 3).timestamp.view()),
             std::string("2015-07-13 13:00:00 UTC"));
    QVERIFY(r.listener.hexLines[1].starts_with("2015-07-13 12:00:00 UTC | "));
}

void TestKissReader::yieldsAfterEveryFrameAndStops() {
    using Call = RecordingListener::Call;
    // Two Status packets: each is decoded and stored after its line.
    const QByteArray log = hexBytes("AA BB C0 09 31 20 55 54 43 C0 00 H 01 88 C0 C0 00 H 02 88 C0");

    Reading all;
    all.reader.readKissBytes(asBytes(log));
    // The reader yields after the bytes before the first FEND and after each frame, the timestamp
    // frame included, and calls fileFinished last. Each Status line comes before its record is
    // stored.
    const std::vector<Call> expected{Call::yieldToEvents, // the skipped bytes
                                     Call::showTimestamp, Call::yieldToEvents, Call::addHexDumpLine,
                                     Call::recordStored,  Call::yieldToEvents, Call::addHexDumpLine,
                                     Call::recordStored,  Call::yieldToEvents, Call::fileFinished};
    std::vector<Call> calls;
    for (const auto& event : all.listener.events) {
        calls.push_back(event.call);
    }
    QCOMPARE(calls, expected);

    Reading stopped;
    // Stopping after the third yield, which follows the first Status record, leaves one hex line,
    // and fileFinished is still called.
    stopped.listener.stopAfterYields = 3;
    stopped.reader.readKissBytes(asBytes(log));
    QCOMPARE(stopped.listener.hexLines.size(), std::size_t{1});
    QCOMPARE(stopped.listener.filesFinished, 1);
}

void TestKissReader::hexDumpSkippedWhenNotWanted() {
    tools::KissLogBuilder log;
    log.timestamp("1 UTC").status(7).radio({});
    Reading r;
    // With the hex dump not wanted, packets are still decoded and stored: one Status and one Radio
    // record, each in slot 1.
    r.listener.hexDumpWanted = false;
    r.store.resetCounts();
    r.reader.readKissBytes(asBytes(log.bytes()));
    QVERIFY(r.listener.hexLines.empty());
    using Stored = RecordingListener::StoredRecord;
    QCOMPARE(r.listener.stored, (std::vector<Stored>{{vantorel::core::ChannelGroup::Status, 1},
                                                     {vantorel::core::ChannelGroup::Radio, 1}}));
}

// A log with one fault of each kind, and files that are no logs at all. The
// counts column lists bytes, frames, outside, bad escapes, cut off, too long,
// empty, unknown packet type and dropped.
void TestKissReader::readingReport_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::addColumn<bool>("looksLikeKissLog");
    // "00 H 00 B8": a Radio packet, stored at any length.
    const QByteArray radio = hexBytes("C0 00 H 00 B8 C0");
    // Each radio frame is 21 bytes with both FENDs, and two of them are clean.
    QTest::newRow("clean") << radio + radio << QList<qint64>{42, 2, 0, 0, 0, 0, 0, 0, 0} << true;
    QTest::newRow("bytes before the first FEND")
        << hexBytes("AA BB CC") + radio << QList<qint64>{24, 1, 3, 0, 0, 0, 0, 0, 0} << true;
    // The AA BB run between FENDs counts as two outside bytes and not as a frame, although the hex
    // dump lists it as one.
    QTest::newRow("stray bytes between frames")
        << radio + hexBytes("AA BB") + radio << QList<qint64>{44, 2, 2, 0, 0, 0, 0, 0, 0} << true;
    // The second frame follows the first one's closing FEND and runs to the end, so it counts as a
    // frame and as cut off.
    QTest::newRow("last frame cut off")
        << radio + hexBytes("00 H 00 B8") << QList<qint64>{40, 2, 0, 0, 1, 0, 0, 0, 0} << true;
    // DB 41 and the DB before the FEND are two bad escapes in one 24-byte frame.
    QTest::newRow("FESC before an ordinary byte and before FEND")
        << hexBytes("C0 00 H 00 B8 DB 41 DB C0") << QList<qint64>{24, 1, 0, 2, 0, 0, 0, 0, 0}
        << true;
    QTest::newRow("proper escapes are no fault")
        << hexBytes("C0 00 H 00 B8 DB DC DB DD C0") << QList<qint64>{25, 1, 0, 0, 0, 0, 0, 0, 0}
        << true;
    // 300 more bytes make 319 positions, past 255: one frame that is too long, still counted as
    // one frame.
    QTest::newRow("frame longer than 255 positions")
        << hexBytes("C0 00 H 00 B8") + QByteArray(300, '\x11') + hexBytes("C0")
        << QList<qint64>{321, 1, 0, 0, 0, 1, 0, 0, 0} << true;
    // A lone FESC: an empty frame, and an escape of the FEND after it.
    QTest::newRow("empty frame") << hexBytes("C0 DB") + radio
                                 << QList<qint64>{23, 2, 0, 1, 0, 0, 1, 0, 0} << true;
    // Packet type 42 is unknown, and the frame 00 01 holds no packet type. Both count as unknown,
    // beside the valid radio frame.
    QTest::newRow("unknown packet type and no packet type at all")
        << hexBytes("C0 00 H 00 42 C0 C0 00 01 C0") + radio
        << QList<qint64>{46, 3, 0, 0, 0, 0, 0, 2, 0} << true;
    // A timestamp frame counts as a frame, with no packet to decode.
    QTest::newRow("timestamp frames are frames")
        << hexBytes("C0 09 31 32 20 55 54 43 C0") << QList<qint64>{9, 1, 0, 0, 0, 0, 0, 0, 0}
        << true;
    // Command 10 carries a data frame too, and its radio packet is read without faults.
    QTest::newRow("data frame on port 1")
        << hexBytes("C0 10 H 00 B8 C0") << QList<qint64>{21, 1, 0, 0, 0, 0, 0, 0, 0} << true;

    QByteArray full;
    tools::KissLogBuilder builder;
    // Three packets beyond Capacity: the store drops exactly those three, and every packet still
    // counts as a frame.
    for (int i = 0; i < TelemetryStore::Capacity + 3; ++i) {
        builder.status(static_cast<std::uint16_t>(i));
    }
    full = QByteArray::fromStdString(builder.bytes());
    QTest::newRow("records dropped at capacity")
        << full << QList<qint64>{full.size(), TelemetryStore::Capacity + 3, 0, 0, 0, 0, 0, 0, 3}
        << true;

    QTest::newRow("empty file") << QByteArray() << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0}
                                << false;
    // 19 bytes and no FEND are all outside, nothing is cut off, and the input does not look like a
    // log.
    QTest::newRow("no FEND at all")
        << hexBytes("00 H 00 B8") << QList<qint64>{19, 0, 19, 0, 0, 0, 0, 0, 0} << false;
    // Bytes of another format: a FEND now and then makes stray frames of them.
    QByteArray noise;
    // A linear congruential generator with a fixed seed gives the same noise on every run; each
    // noise byte is its top byte.
    std::uint32_t state = 12345;
    for (int i = 0; i < 8192; ++i) {
        state = state * 1103515245u + 12345u;
        noise.append(static_cast<char>(state >> 24));
    }
    QTest::newRow("noise: most bytes outside frames") << noise << QList<qint64>() << false;
}

void TestKissReader::readingReport() {
    QFETCH(QByteArray, log);
    QFETCH(QList<qint64>, expected);
    QFETCH(bool, looksLikeKissLog);
    Reading r;
    r.store.resetCounts();
    r.reader.readKissBytes(asBytes(log));
    const vantorel::core::ReadingReport& report = r.reader.report();
    // Rows with counts compare the whole report through reportCounts, so a mismatch prints every
    // count at once. Rows without counts check only the total, and that more than half the bytes
    // lie outside frames.
    if (!expected.isEmpty()) {
        vantorel::core::ReadingReport wanted;
        wanted.bytes = expected[0];
        wanted.frames = expected[1];
        wanted.bytesOutsideFrames = expected[2];
        wanted.badEscapes = expected[3];
        wanted.framesCutOff = expected[4];
        wanted.framesTooLong = expected[5];
        wanted.emptyFrames = expected[6];
        wanted.unknownPacketTypes = expected[7];
        wanted.droppedAtCapacity = expected[8];
        QCOMPARE(reportCounts(report), reportCounts(wanted));
    } else {
        QCOMPARE(report.bytes, log.size());
        QVERIFY2(report.bytesOutsideFrames > log.size() / 2, qPrintable(reportCounts(report)));
    }
    QCOMPARE(report.looksLikeKissLog(), looksLikeKissLog);
}

void TestKissReader::reportIsPerReading() {
    Reading r;
    r.store.resetCounts();
    // The first reading has one outside byte and a frame cut off at the end.
    r.reader.readKissBytes(asBytes(hexBytes("AA C0 00 H 00 B8")));
    QCOMPARE(reportCounts(r.reader.report()),
             QStringLiteral("bytes 21, frames 1, outside 1, bad escapes 0, cut off 1, too long 0, "
                            "empty 0, unknown 0, dropped 0"));
    // A second reading starts its report afresh, with no faults and only its own 21 bytes.
    r.reader.readKissBytes(asBytes(hexBytes("C0 00 H 00 B8 C0")));
    QVERIFY(!r.reader.report().anythingMet());
    QCOMPARE(r.reader.report().bytes, 21);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A file that cannot be opened also resets the report, to zero bytes and zero frames.
    QVERIFY(!r.reader.readKissFile(dir.filePath(QStringLiteral("absent.kss")).toStdString()));
    QCOMPARE(r.reader.report().bytes, 0);
    QCOMPARE(r.reader.report().frames, 0);
}

void TestKissReader::fileMatchesBytes() {
    tools::KissLogBuilder log;
    tools::EpsFields eps;
    // 3000 EPS packets, with a timestamp frame before every twentieth.
    for (int i = 0; i < 3000; ++i) {
        if (i % 20 == 0) {
            log.timestamp("2015-07-13 12:" + std::to_string(i % 60) + " UTC;x");
        }
        eps.words[0] = static_cast<std::uint16_t>(i * 37);
        eps.temperatures[0] = static_cast<std::uint8_t>(i);
        log.eps(eps);
        // For i a multiple of 7 (429 times in 0..2999), C0 DB DC becomes a frame of one escaped
        // byte once the next FEND closes it, and each such frame has its own line.
        log.raw(i % 7 == 0 ? "\xC0\xDB\xDC" : "");
    }
    // The log ends inside a frame: the one cut-off frame, and the last line.
    log.raw(std::string("\x00\x01\x02", 3));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pass.kss"));
    QVERIFY(vantorel::testsupport::writeFile(path, log.bytes()));

    Reading fromFile;
    QVERIFY(fromFile.reader.readKissFile(path.toStdString()));
    QVERIFY(fromFile.reader.errorString().empty());
    Reading fromBytes;
    fromBytes.reader.readKissBytes(asBytes(log.bytes()));
    QCOMPARE(reportCounts(fromFile.reader.report()), reportCounts(fromBytes.reader.report()));
    QVERIFY(fromFile.reader.report().framesCutOff == 1);
    // 3000 packet lines, 429 lines from the escaped-byte frames, and one for the cut-off tail.
    QCOMPARE(fromFile.listener.hexLines.size(), std::size_t{3000 + 429 + 1});
    QCOMPARE(fromFile.listener.hexLines, fromBytes.listener.hexLines);
    QCOMPARE(fromFile.listener.timestamps, fromBytes.listener.timestamps);
    QVERIFY(fromFile.listener.stored == fromBytes.listener.stored);
    QCOMPARE(fromFile.listener.filesFinished, 1);
}

// Standard input and pipes: read as they come, exactly as a file of the same bytes.
void TestKissReader::streamMatchesBytes() {
    // The log has a skipped byte, a bad escape, a timestamp frame and a cut-off last frame, and
    // stream reading must treat each one as byte reading does.
    const QByteArray log = hexBytes("AA C0 00 H 00 B8 DB 41 C0 09 31 20 55 54 43 C0 00 H 00 88 01");
    int ends[2] = {-1, -1};
    QCOMPARE(::pipe(ends), 0);
    // The whole log is written before reading starts. The write end is then closed, so the reader
    // sees end of file after the last byte and returns.
    QCOMPARE(::write(ends[1], log.constData(), static_cast<std::size_t>(log.size())),
             static_cast<ssize_t>(log.size()));
    ::close(ends[1]);
    Reading fromStream;
    QVERIFY(fromStream.reader.readKissStream(ends[0]));
    ::close(ends[0]);
    Reading fromBytes;
    fromBytes.reader.readKissBytes(asBytes(log));
    QCOMPARE(fromStream.listener.hexLines, fromBytes.listener.hexLines);
    QCOMPARE(fromStream.listener.timestamps, fromBytes.listener.timestamps);
    QCOMPARE(reportCounts(fromStream.reader.report()), reportCounts(fromBytes.reader.report()));
    // Two data lines: the radio frame and the cut-off one.
    QCOMPARE(fromStream.listener.hexLines.size(), std::size_t{2});
    QCOMPARE(fromStream.listener.filesFinished, 1);
}

void TestKissReader::escapeSplitAcrossReadChunks() {
    // The file is read in 1 MiB pieces; put the FESC of an escape pair last in
    // the first piece and the frame's closing FEND in the second.
    constexpr int Piece = 1 << 20;
    // Piece − 19 filler bytes plus the 19 of C0 00 H DB make exactly one piece, so the FESC is
    // that piece's last byte.
    QByteArray log(Piece - 19, '\xAA');
    log += hexBytes("C0 00 H DB");
    QCOMPARE(log.size(), Piece);
    // DC opens the second piece and must still decode with that FESC into C0. The 00 H 02 frame is
    // then cut off by the end.
    log += hexBytes("DC 01 C0 00 H 02");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("split.kss"));
    QVERIFY(vantorel::testsupport::writeFile(path, log));

    Reading r;
    QVERIFY(r.reader.readKissFile(path.toStdString()));
    QCOMPARE(toList(r.listener.hexLines), (QByteArrayList{" | 20 | C0 01 ", " | 19 | 02 "}));
}

void TestKissReader::missingFileStillFinishes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Reading r;
    // A missing file fails with the system's message for it, and the listener gets only
    // fileFinished.
    QVERIFY(!r.reader.readKissFile(dir.filePath(QStringLiteral("absent.kss")).toStdString()));
    QCOMPARE(r.reader.errorString(), std::string("No such file or directory"));
    QCOMPARE(r.listener.filesFinished, 1);
    QCOMPARE(r.listener.events.size(), std::size_t{1});
}

void TestKissReader::unreadableFileReportsWhy() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Reading r;
    // A directory is not a readable log: the call fails with some message and no lines, and still
    // finishes one file.
    QVERIFY(!r.reader.readKissFile(dir.path().toStdString()));
    QVERIFY(!r.reader.errorString().empty());
    QCOMPARE(r.listener.filesFinished, 1);
    QVERIFY(r.listener.hexLines.empty());
}

void TestKissReader::emptyPathCallsNothing() {
    Reading r;
    // An empty path is no reading at all. The call returns true and the listener is never called,
    // not even fileFinished.
    QVERIFY(r.reader.readKissFile(std::string()));
    QVERIFY(r.listener.events.empty());
}

// QTEST_APPLESS_MAIN builds main without creating a QApplication. The moc include supplies the
// meta-object code for this file's Q_OBJECT class.
QTEST_APPLESS_MAIN(TestKissReader)
#include "test_kiss_reader.moc"
