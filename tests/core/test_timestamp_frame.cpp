// SPDX-License-Identifier: GPL-3.0-or-later
// Timestamp frames as gr-satellites writes them: command 9 with an 8-byte
// big-endian count of milliseconds since 1970, before every data frame. The
// station's text timestamps must read exactly as before.
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "tests/support/recording_listener.h"
#include "tools/kiss_log_builder.h"

#include <QByteArrayList>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <span>
#include <string>

using vantorel::core::ChannelGroup;
using vantorel::core::KissReader;
using vantorel::core::TelemetryStore;
using vantorel::testsupport::RecordingListener;
namespace tools = vantorel::tools;

namespace {

// The command number the reader must take as a timestamp rather than as data; every timestamp
// frame below is built with it, and the status frames between them carry the data.
constexpr std::uint8_t TimestampCommand = 9;

// The 8 bytes gr-satellites writes: milliseconds since 1970, most significant first.
std::string bigEndian(std::uint64_t milliseconds) {
    std::string bytes(8, '\0');
    // Fills the string from its last byte back, taking the lowest 8 bits each time. For example,
    // 0x0102 gives 00 00 00 00 00 00 01 02. Eight shifts use up all 64 bits, so any count fits.
    for (int i = 7; i >= 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(milliseconds & 0xFF);
        milliseconds >>= 8;
    }
    return bytes;
}

struct Reading {
    TelemetryStore store;
    RecordingListener listener;
    // Declared after store and listener, so it is constructed after the two objects it is given by
    // reference. Moving it above them would hand it unconstructed members.
    KissReader reader{store, listener};

    explicit Reading(const std::string& log) {
        store.resetCounts();
        // The whole log goes to the reader in one call, viewed as bytes in place. The span is only
        // used during this call, while log is alive.
        reader.readKissBytes(
            std::span(reinterpret_cast<const std::uint8_t*>(log.data()), log.size()));
    }
};

// Lets QCOMPARE compare and print the listener's std::string results as Qt lists; an empty vector
// gives an empty list.
QByteArrayList toList(const std::vector<std::string>& texts) {
    QByteArrayList list;
    for (const auto& text : texts) {
        list += QByteArray::fromStdString(text);
    }
    return list;
}

} // namespace

class TestTimestampFrame final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void timestampPayloads_data();
    void timestampPayloads();
    void grSatellitesLog();
};

void TestTimestampFrame::initTestCase() {
    // Far from UTC, with a half-hour offset: local time must play no part.
    qputenv("TZ", "Asia/Kathmandu");
    // Makes the C library read TZ again now that it has changed; without it, local-time calls
    // could keep the zone the process started with.
    tzset();
}

void TestTimestampFrame::timestampPayloads_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("timestamp");

    const auto ms = [](std::uint64_t count) {
        return QByteArray::fromStdString(bigEndian(count));
    };
    // The 999 ms are cut rather than rounded, so the seconds read :30, not :31.
    QTest::newRow("milliseconds dropped")
        << ms(1795255950999) << QByteArray("2026-11-21 10:12:30 UTC");
    QTest::newRow("leap day") << ms(1709251199500) << QByteArray("2024-02-29 23:59:59 UTC");
    QTest::newRow("first millisecond of 2000")
        << ms(946684800000) << QByteArray("2000-01-01 00:00:00 UTC");
    // This row and the next three bracket the range the reader accepts. One millisecond before the
    // first accepted instant, or just after the last, gives no timestamp. So do a zero count and
    // the largest 64-bit count.
    QTest::newRow("last millisecond of 1999") << ms(946684799999) << QByteArray();
    QTest::newRow("last millisecond of 2099")
        << ms(4102444799999) << QByteArray("2099-12-31 23:59:59 UTC");
    QTest::newRow("first millisecond of 2100") << ms(4102444800000) << QByteArray();
    QTest::newRow("count 0") << ms(0) << QByteArray();
    QTest::newRow("all bits set") << ms(~std::uint64_t{0}) << QByteArray();
    // 00 00 01 C0 DB C0 DB 00: the log holds FESC TFEND and FESC TFESC.
    QTest::newRow("FEND and FESC bytes")
        << ms(0x000001C0DBC0DB00) << QByteArray("2031-02-02 20:56:37 UTC");
    // mid(1) drops the leading byte. Only a payload of exactly eight bytes is read as a count; the
    // 9-byte row below holds the same value and is refused too.
    QTest::newRow("7 bytes") << ms(1795255950999).mid(1) << QByteArray();
    QTest::newRow("9 bytes") << QByteArray('\0' + ms(1795255950999)) << QByteArray();
    QTest::newRow("8-byte text") << QByteArray("12:00:00") << QByteArray();
    // An 8-byte payload that reads as text with "UTC" is taken as station text, not as a count.
    // Without "UTC", as in the row above, it counts as neither.
    QTest::newRow("8-byte text with UTC") << QByteArray("0900 UTC") << QByteArray("0900 UTC");
    QTest::newRow("8 bytes with UTC and ;")
        << QByteArray("UTC;\x00\x00\x00\x00", 8) << QByteArray("UTC");
    QTest::newRow("station text") << QByteArray("2026-11-21 10:12:30 UTC;437.5123 MHz")
                                  << QByteArray("2026-11-21 10:12:30 UTC");
}

void TestTimestampFrame::timestampPayloads() {
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, timestamp);

    // A valid timestamp first, so that a frame that does not count visibly empties it.
    tools::KissLogBuilder log;
    // The second status frame comes after the frame under test, so its record and hex line show
    // what that frame left as the current timestamp.
    log.timestamp("earlier UTC").status(1).frame(TimestampCommand, payload.toStdString()).status(2);
    Reading r(log.bytes());

    const QByteArray line = timestamp + " | 23 | 01 88 00 02 00 ";
    // value(1) gives an empty array when fewer than two lines came, so a missing line fails the
    // comparison instead of reading out of range.
    QCOMPARE(toList(r.listener.hexLines).value(1), line);
    QCOMPARE(QByteArrayView(r.store.record(ChannelGroup::Status, 2).timestamp.view()).toByteArray(),
             timestamp);
    // The listener hears each timestamp taken: always "earlier UTC", then the new one only when
    // the payload counted.
    QByteArrayList shown{"earlier UTC"};
    if (!timestamp.isEmpty()) {
        shown += timestamp;
    }
    QCOMPARE(toList(r.listener.timestamps), shown);
}

void TestTimestampFrame::grSatellitesLog() {
    // Each data frame preceded by its reception time, as gr-satellites' KISS output has it.
    const std::uint64_t times[] = {1795255950999, 1795255954120, 1795255961007, 0x000001C0DBC0DB00};
    tools::KissLogBuilder log;
    std::uint16_t uptime = 41230;
    for (const auto time : times) {
        log.frame(TimestampCommand, bigEndian(time)).status(uptime++);
    }
    // DB DC and DB DD are the KISS escapes for C0 and DB, so the reader must unescape before it
    // reads the count.
    QVERIFY(log.bytes().find("\xDB\xDC") != std::string::npos);
    QVERIFY(log.bytes().find("\xDB\xDD") != std::string::npos);

    Reading r(log.bytes());
    // The counts end in 999, 120, 007 and so on, and the fractions are dropped. For example,
    // ...961007 ms gives :41.
    const QByteArrayList expected{"2026-11-21 10:12:30 UTC", "2026-11-21 10:12:34 UTC",
                                  "2026-11-21 10:12:41 UTC", "2031-02-02 20:56:37 UTC"};
    QCOMPARE(toList(r.listener.timestamps), expected);
    QCOMPARE(r.store.count(ChannelGroup::Status), 4);
    for (int slot = 1; slot <= 4; ++slot) {
        const auto& record = r.store.record(ChannelGroup::Status, slot);
        QCOMPARE(QByteArrayView(record.timestamp.view()).toByteArray(), expected[slot - 1]);
        // The record's values[30] is where the number passed to status() arrives: 41230 for slot
        // 1, up to 41233 for slot 4.
        QCOMPARE(record.values[30], 41230.0 + slot - 1);
        QVERIFY(r.listener.hexLines[static_cast<std::size_t>(slot - 1)].starts_with(
            std::string(record.timestamp.view()) + " | "));
    }
    // The chart labels a record with characters 12..19: the time of day.
    QCOMPARE(std::string(r.store.record(ChannelGroup::Status, 3).timestamp.view().substr(11, 8)),
             std::string("10:12:41"));
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestTimestampFrame)
#include "test_timestamp_frame.moc"
