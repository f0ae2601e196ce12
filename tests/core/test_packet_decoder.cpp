// SPDX-License-Identifier: GPL-3.0-or-later
// The packet decoder: field layouts, formulas, storing rules, record events.
#include "core/kiss_reader.h"
#include "core/packet_decoder.h"
#include "core/telemetry_store.h"
#include "tests/support/recording_listener.h"
#include "tools/kiss_log_builder.h"

#include <QTest>

#include <array>
#include <cstdint>
#include <span>
#include <string>

using vantorel::core::ChannelGroup;
using vantorel::core::FrameBuffer;
using vantorel::core::KissReader;
using vantorel::core::PacketDecoder;
using vantorel::core::TelemetryStore;
using vantorel::testsupport::RecordingListener;
namespace tools = vantorel::tools;

using Values = std::array<double, 32>;
using Temperatures = std::array<std::uint8_t, 3>;
// These declarations let the std::array aliases be used as QTest column types.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(Temperatures)

namespace {

// Bundles a store, a listener and a reader fed with a builder's bytes. The constructor resets the
// counts, so EPS and Radio packets are stored from the first one, following the rule stated in
// recordStoredNamesGroupAndSlot.
struct Reading {
    Reading() { store.resetCounts(); }
    void read(const tools::KissLogBuilder& log) {
        const auto& bytes = log.bytes();
        reader.readKissBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    TelemetryStore store;
    RecordingListener listener;
    // Members are built in declaration order, so store and listener already exist when the reader
    // takes them.
    KissReader reader{store, listener};
};

// Radio fields from nine words.
tools::RadioFields radio(std::array<std::uint16_t, 9> words) {
    tools::RadioFields fields;
    fields.words = words;
    return fields;
}

// A long frame that leaves 0xFF in every buffer position behind it.
void addFiller(tools::KissLogBuilder& log) {
    // The tests that call this expect 0 past the frame end, so any read beyond frameCount would
    // show up as 0xFF data.
    log.data(std::string(230, '\xFF'));
}

} // namespace

class TestPacketDecoder final : public QObject {
    Q_OBJECT

private slots:
    void builderWritesTheWireLayout_data();
    void builderWritesTheWireLayout();
    void readU16();
    void epsChannels_data();
    void epsChannels();
    void epsStoringCondition_data();
    void epsStoringCondition();
    void radioChannels_data();
    void radioChannels();
    void statusChannel();
    void otherTypesStoreNothing();
    void recordStoredNamesGroupAndSlot();
    void fullTableDropsPackets();
    void toSignedByte_data();
    void toSignedByte();
};

// The builder places fields from the same channel table the decoder reads, so
// the tests that build packets with it pin the layout here, byte by byte.
void TestPacketDecoder::builderWritesTheWireLayout_data() {
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    tools::EpsFields eps;
    // Word i is 0x0101 × (i + 1), so each word's two bytes are equal: 0x0101 comes out as 01 01,
    // and so on, which makes the byte order easy to read in the hex.
    for (std::size_t i = 0; i < eps.words.size(); ++i) {
        eps.words[i] = static_cast<std::uint16_t>(0x0100 * (i + 1) + i + 1);
    }
    eps.temperatures = {0x19, 0x80, 0x81};
    // Three header bytes, then 15 little-endian words, then three temperature bytes: 36 bytes in
    // all.
    QTest::newRow("EPS") << QByteArray::fromStdString(tools::epsInformationField(eps))
                         << QByteArray::fromHex("01B900"
                                                "0101020203030404050506060707080809090A0A"
                                                "0B0B0C0C0D0D0E0E0F0F"
                                                "198081");
    tools::RadioFields radioFields;
    for (std::size_t i = 0; i < radioFields.words.size(); ++i) {
        radioFields.words[i] = static_cast<std::uint16_t>(0xA000 + i);
    }
    // Nine words, each low byte first: 0xA000 is written as 00 A0.
    QTest::newRow("Radio") << QByteArray::fromStdString(tools::radioInformationField(radioFields))
                           << QByteArray::fromHex("01B800"
                                                  "00A001A002A003A004A005A006A007A008A0");
    // The single status word 0x1234 is written low byte first as 34 12.
    QTest::newRow("Status") << QByteArray::fromStdString(tools::statusInformationField(0x1234))
                            << QByteArray::fromHex("0188003412");
}

void TestPacketDecoder::builderWritesTheWireLayout() {
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    // Comparing the hex text with spaces makes a failure show exactly which byte differs.
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

void TestPacketDecoder::readU16() {
    TelemetryStore store;
    RecordingListener listener;
    const PacketDecoder decoder(store, listener);
    FrameBuffer frame;
    frame.bytes[21] = 0x34;
    frame.bytes[22] = 0x12;
    frame.frameCount = 23;
    // The low byte comes first: 0x34 and 0x12 read as 0x1234, which is 4660.
    QCOMPARE(decoder.readU16(frame, 21), 4660.0);
    // Position 23 is the closing FEND: it and everything after it read 0.
    frame.bytes[23] = 0xC0;
    frame.bytes[24] = 0x77;
    // Position 23 equals frameCount, so the high byte reads 0 even though the buffer holds 0xC0,
    // and the result is just 0x12.
    QCOMPARE(decoder.readU16(frame, 22), double{0x12});
    QCOMPARE(decoder.readU16(frame, 23), 0.0);
    // Unsigned: the high byte's top bit is no sign.
    frame.bytes[21] = 0xFF;
    frame.bytes[22] = 0xFF;
    QCOMPARE(decoder.readU16(frame, 21), 65535.0);
}

void TestPacketDecoder::epsChannels_data() {
    QTest::addColumn<Temperatures>("temperatures");
    QTest::addColumn<Values>("expected");

    // Channels 15 to 17 are the temperature bytes read as signed, except that 0x80 stays 128: 0x19
    // is 25, 0x80 is 128 and 0x81 is -127.
    Values plain{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 25, 128, -127};
    QTest::newRow("temperatures 0x19 0x80 0x81") << Temperatures{0x19, 0x80, 0x81} << plain;
    Values cold = plain;
    // 0xFF becomes -1, 0x00 becomes 0 and 0xC0 becomes -64.
    cold[15] = -1;
    cold[16] = 0;
    cold[17] = -64;
    QTest::newRow("temperatures 0xFF 0x00 0xC0") << Temperatures{0xFF, 0x00, 0xC0} << cold;
}

void TestPacketDecoder::epsChannels() {
    QFETCH(Temperatures, temperatures);
    QFETCH(Values, expected);

    tools::EpsFields fields;
    // Words 0, 1, 2 and 6 come out as a thousandth of their raw value (1000 gives 1), and the
    // other words pass through unchanged, as the expected values show.
    fields.words = {1000, 2000, 3000, 4, 5, 6, 7000, 8, 9, 10, 11, 12, 13, 14, 15};
    fields.temperatures = temperatures;
    tools::KissLogBuilder log;
    addFiller(log);
    // The timestamp line before the packet is stored with the record.
    log.timestamp("2015-07-13 12:34:56 UTC").eps(fields);
    Reading r;
    r.read(log);

    QCOMPARE(r.store.count(ChannelGroup::Eps), 1);
    const auto& record = r.store.record(ChannelGroup::Eps, 1);
    QCOMPARE(std::string(record.timestamp.view()), std::string("2015-07-13 12:34:56 UTC"));
    // Channels 18..20 lie beyond the 54-position frame: 0, not the FEND or stale bytes.
    QCOMPARE(record.values, expected);
}

void TestPacketDecoder::epsStoringCondition_data() {
    QTest::addColumn<QByteArray>("information");
    QTest::addColumn<int>("stored");

    // By the row names, a 36-byte information field gives frameCount 54. Three extra bytes make it
    // 57 and one fewer makes it 53, and only exactly 54 is stored.
    const QByteArray eps = QByteArray::fromStdString(tools::epsInformationField({}));
    QCOMPARE(eps.size(), 36);
    QTest::newRow("frameCount 54") << eps << 1;
    QTest::newRow("frameCount 57") << eps + QByteArray(3, '\x00') << 0;
    QTest::newRow("frameCount 53") << eps.left(35) << 0;
    QByteArray flagged = eps;
    // Byte 2 of the information field sits at frame position 20, which must be 0 for the EPS
    // record to be stored.
    flagged[2] = '\x01';
    QTest::newRow("position 20 not 0") << flagged << 0;
}

void TestPacketDecoder::epsStoringCondition() {
    QFETCH(QByteArray, information);
    QFETCH(int, stored);

    tools::KissLogBuilder log;
    log.data(information.toStdString());
    Reading r;
    r.read(log);
    QCOMPARE(r.store.count(ChannelGroup::Eps), stored);
    // The listener must report exactly one stored record for each record the store keeps.
    QCOMPARE(r.listener.stored.size(), static_cast<std::size_t>(stored));
}

void TestPacketDecoder::radioChannels_data() {
    QTest::addColumn<QByteArray>("information");
    QTest::addColumn<Values>("expected");

    // Channel 27 subtracts 50, so all-zero words still give -50 there.
    Values zeros{};
    zeros[27] = -50;
    QTest::newRow("all zero") << QByteArray::fromStdString(tools::radioInformationField({}))
                              << zeros;

    // Strictly left to right: (U16 x 3.3) / 1023, U16 squared first, ...
    Values full{};
    full[21] = 1000.0 * 3.3 / 1023;
    full[22] = 513.0 * 3.3 / 1023;
    full[23] = 300.0 * 300.0 * 0.000239;
    full[24] = 65535.0 * 65535.0 * 0.000239;
    full[25] = 777.0 * 0.000239;
    full[26] = 12345.0 * 0.000239;
    full[27] = 401.0 * 0.32258 - 50;
    full[28] = 4100.0 * 0.016129 / 100;
    // Channel 29 is 65535 / 256, which is exactly 255.99609375.
    full[29] = 255.99609375;
    QTest::newRow("every field") << QByteArray::fromStdString(tools::radioInformationField(radio(
                                        {1000, 513, 300, 65535, 777, 12345, 401, 4100, 65535})))
                                 << full;

    // frameCount 30: position 29 is the frame's last byte, 30 its closing FEND.
    Values shortFrame{};
    // The words are 0x10, 0x20, 2 and 3. The lone 05 has its high byte at the FEND, so it reads 5.
    // Channels 26, 28 and 29 lie past the frame and read 0, and channel 27 is still -50.
    shortFrame[21] = 16.0 * 3.3 / 1023;
    shortFrame[22] = 32.0 * 3.3 / 1023;
    shortFrame[23] = 2.0 * 2.0 * 0.000239;
    shortFrame[24] = 3.0 * 3.0 * 0.000239;
    shortFrame[25] = 5.0 * 0.000239;
    shortFrame[27] = -50;
    QTest::newRow("frameCount 30") << QByteArray::fromHex("01B800"
                                                          "1000"
                                                          "2000"
                                                          "0200"
                                                          "0300"
                                                          "05")
                                   << shortFrame;
    // A frame with only the type bytes is still stored as a Radio record, with every word read as
    // 0.
    QTest::newRow("type byte only") << QByteArray::fromHex("01B8") << zeros;
}

void TestPacketDecoder::radioChannels() {
    QFETCH(QByteArray, information);
    QFETCH(Values, expected);

    tools::KissLogBuilder log;
    addFiller(log);
    log.data(information.toStdString());
    Reading r;
    r.read(log);
    QCOMPARE(r.store.count(ChannelGroup::Radio), 1);
    QCOMPARE(r.store.record(ChannelGroup::Radio, 1).values, expected);
}

void TestPacketDecoder::statusChannel() {
    tools::KissLogBuilder log;
    // Channel 30 holds the raw status word and every other channel stays 0.
    log.status(54321).status(7);
    Reading r;
    r.read(log);
    QCOMPARE(r.store.count(ChannelGroup::Status), 2);
    Values expected{};
    expected[30] = 54321;
    QCOMPARE(r.store.record(ChannelGroup::Status, 1).values, expected);
    QCOMPARE(r.store.record(ChannelGroup::Status, 2).values[30], 7.0);
}

void TestPacketDecoder::otherTypesStoreNothing() {
    tools::KissLogBuilder log;
    // A type 0xBA frame, an empty frame and a one-byte frame each produce a hex line, but no
    // record in any group.
    log.data(std::string("\x01\xBA\x00\x01\x02", 5)).data("").data(std::string(1, '\x01'));
    Reading r;
    r.read(log);
    QCOMPARE(r.listener.hexLines.size(), std::size_t{3});
    QVERIFY(r.listener.stored.empty());
    for (const auto group : {ChannelGroup::Eps, ChannelGroup::Radio, ChannelGroup::Status}) {
        QCOMPARE(r.store.count(group), 0);
    }
}

void TestPacketDecoder::recordStoredNamesGroupAndSlot() {
    TelemetryStore store;
    RecordingListener listener;
    KissReader reader(store, listener);
    const auto read = [&](const tools::KissLogBuilder& log) {
        reader.readKissBytes(
            {reinterpret_cast<const std::uint8_t*>(log.bytes().data()), log.bytes().size()});
    };
    tools::KissLogBuilder status;
    status.status(1);
    tools::KissLogBuilder other;
    other.data("\x01\x02");
    tools::KissLogBuilder radioPacket;
    radioPacket.radio({});

    // The Status count is a number from the start; EPS and Radio only after a
    // reset, which starts every table at slot 1 again. A frame that stores
    // nothing is not reported.
    read(status);
    read(other);
    store.resetCounts();
    read(other);
    read(radioPacket);
    // The reset also restarted Status, so this second status packet is again slot 1.
    read(status);
    read(radioPacket);
    using Stored = RecordingListener::StoredRecord;
    QVERIFY(listener.stored == (std::vector<Stored>{{ChannelGroup::Status, 1},
                                                    {ChannelGroup::Radio, 1},
                                                    {ChannelGroup::Status, 1},
                                                    {ChannelGroup::Radio, 2}}));
    // The two reads of "other" add no recordStored calls, so there are four in all, one for each
    // stored entry.
    QCOMPARE(listener.callCount(RecordingListener::Call::recordStored), 4);
}

void TestPacketDecoder::fullTableDropsPackets() {
    tools::KissLogBuilder log;
    tools::EpsFields fields;
    // Word 4 carries the packet's index, so the value in the last record shows which packet was
    // kept.
    for (int i = 1; i <= TelemetryStore::Capacity + 1; ++i) {
        fields.words[4] = static_cast<std::uint16_t>(i);
        log.eps(fields);
    }
    Reading r;
    r.listener.keepEvents = false;
    r.read(log);
    // The first 10000 packets fill the table and packet 10001 is the one dropped.
    QCOMPARE(r.store.count(ChannelGroup::Eps), 10000);
    QCOMPARE(r.store.record(ChannelGroup::Eps, 10000).values[4], 10000.0);
    QCOMPARE(r.store.droppedCount(ChannelGroup::Eps), 1);
    // The dropped packet is still listed, but no record is reported for it.
    QCOMPARE(r.listener.hexLines.size(), std::size_t{10001});
    QCOMPARE(r.listener.stored.size(), std::size_t{10000});
    QVERIFY(r.listener.stored.back() ==
            (RecordingListener::StoredRecord{ChannelGroup::Eps, 10000}));
}

void TestPacketDecoder::toSignedByte_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("0") << 0 << 0.0;
    QTest::newRow("127") << 127 << 127.0;
    // Bytes 129 to 255 map to value - 256, while 128 stays 128, not -128.
    QTest::newRow("128 stays positive") << 128 << 128.0;
    QTest::newRow("129") << 129 << -127.0;
    QTest::newRow("192") << 192 << -64.0;
    QTest::newRow("255") << 255 << -1.0;
}

void TestPacketDecoder::toSignedByte() {
    QFETCH(int, value);
    QFETCH(double, expected);
    QCOMPARE(PacketDecoder::toSignedByte(static_cast<std::uint8_t>(value)), expected);
}

QTEST_APPLESS_MAIN(TestPacketDecoder)
#include "test_packet_decoder.moc"
