// SPDX-License-Identifier: GPL-3.0-or-later
// Summaries of records: built one record at a time or merged, they agree, and
// their stored form reads back to the same numbers.
#include "archive/record_summary.h"

#include <QTest>

#include <array>

using namespace vantorel;
using archive::RecordSummary;
using core::ChannelGroup;

namespace {

// Builds record summaries one record at a time and by merging, then packs and unpacks them, and
// checks that both paths give the same counts, times and per-channel minimum, maximum and sum.
// Every value is a base plus a multiple of 1/8, which doubles hold exactly, so sums agree exactly
// in any order and QCOMPARE on doubles is exact. For example, base -2.25 on channel 6 gives -1.5.
// Damaged blobs, truncated or with a changed first byte, must be refused by both unpackStats and
// findPackedChannel.
std::array<double, core::ChannelCount> valuesOf(double base) {
    std::array<double, core::ChannelCount> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = base + static_cast<double>(i) / 8;
    }
    return values;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

class TestRecordSummary final : public QObject {
    Q_OBJECT

private slots:
    void mergedEqualsBuiltInOne() {
        RecordSummary whole(ChannelGroup::Radio);
        RecordSummary early(ChannelGroup::Radio);
        RecordSummary late(ChannelGroup::Radio);
        for (int i = 0; i < 10; ++i) {
            // The bases are -i when i % 3 == 0, giving 0, -3, -6 and -9, and i otherwise, from 1
            // to 8. So the minimum base is -9 and the maximum is 8.
            const auto values = valuesOf(i % 3 == 0 ? -i : i);
            whole.add(1000 + i, values);
            (i < 4 ? early : late).add(1000 + i, values);
        }
        late.merge(early);
        QCOMPARE(late.count(), whole.count());
        QCOMPARE(late.firstTime(), std::int64_t{1000});
        QCOMPARE(late.lastTime(), std::int64_t{1009});
        for (int channel = 21; channel <= 29; ++channel) {
            QCOMPARE(late.channel(channel).min, whole.channel(channel).min);
            QCOMPARE(late.channel(channel).max, whole.channel(channel).max);
            QCOMPARE(late.channel(channel).sum, whole.channel(channel).sum);
        }
        // Channel 21 has the minimum -9 + 21/8 and the maximum 8 + 21/8.
        QCOMPARE(whole.channel(21).min, -9.0 + 21.0 / 8);
        QCOMPARE(whole.channel(21).max, 8.0 + 21.0 / 8);
        // An empty summary changes nothing, and takes all of another.
        RecordSummary empty(ChannelGroup::Radio);
        late.merge(empty);
        QCOMPARE(late.count(), std::int64_t{10});
        empty.merge(whole);
        QCOMPARE(empty.firstTime(), std::int64_t{1000});
        QCOMPARE(empty.channel(29).max, whole.channel(29).max);
    }

    void storedFormReadsBack() {
        archive::KindSummaries summaries = archive::emptyKindSummaries();
        summaries[0].add(5000, valuesOf(1.5));
        summaries[0].add(7000, valuesOf(-2.25));
        summaries[2].add(6000, valuesOf(123456.789));
        const std::string blob = archive::packedStats(summaries);
        // Two kinds with records: 25 + 24 bytes a channel each.
        QCOMPARE(blob.size(), std::size_t{25 + 21 * 24 + 25 + 2 * 24});

        archive::KindSummaries back;
        QVERIFY(archive::unpackStats(bytesOf(blob), back));
        QCOMPARE(back[0].count(), std::int64_t{2});
        QCOMPARE(back[1].count(), std::int64_t{0});
        QCOMPARE(back[2].count(), std::int64_t{1});
        QCOMPARE(back[0].firstTime(), std::int64_t{5000});
        QCOMPARE(back[0].lastTime(), std::int64_t{7000});
        // Channel 6 of kind 0 holds 2.25 and -1.5, so its minimum is -1.5 and its sum is 0.75.
        QCOMPARE(back[0].channel(6).min, -2.25 + 6.0 / 8);
        QCOMPARE(back[0].channel(6).sum, 1.5 - 2.25 + 2 * 6.0 / 8);
        QCOMPARE(back[2].channel(30).max, 123456.789 + 30.0 / 8);

        const auto radio = archive::findPackedChannel(bytesOf(blob), 22);
        // Channel 22 is not found, since the blob stores only kinds 0 and 2 and that channel is in
        // neither.
        QVERIFY(!radio);
        const auto uptime = archive::findPackedChannel(bytesOf(blob), 30);
        QVERIFY(uptime);
        QCOMPARE(uptime->count, std::int64_t{1});
        QCOMPARE(uptime->firstTime, std::int64_t{6000});
        QCOMPARE(uptime->stats.min, 123456.789 + 30.0 / 8);
        const auto voltage = archive::findPackedChannel(bytesOf(blob), 6);
        QVERIFY(voltage);
        QCOMPARE(voltage->stats.max, 1.5 + 6.0 / 8);
    }

    void damagedFormsAreRefused_data() {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("kindByte");

        // cut removes that many bytes from the end, and kindByte overwrites the first byte. Every
        // row does both, so the cut-short row also writes 1 there.
        QTest::newRow("cut short") << 10 << 1;
        QTest::newRow("unknown kind") << 0 << 7;
        QTest::newRow("no-record kind") << 0 << 0;
    }

    void damagedFormsAreRefused() {
        QFETCH(int, cut);
        QFETCH(int, kindByte);
        archive::KindSummaries summaries = archive::emptyKindSummaries();
        summaries[0].add(5000, valuesOf(1));
        std::string blob = archive::packedStats(summaries);
        blob.resize(blob.size() - static_cast<std::size_t>(cut));
        blob[0] = static_cast<char>(kindByte);
        archive::KindSummaries back;
        QVERIFY(!archive::unpackStats(bytesOf(blob), back));
        QVERIFY(!archive::findPackedChannel(bytesOf(blob), 6));
    }
};

QTEST_GUILESS_MAIN(TestRecordSummary)
#include "test_record_summary.moc"
