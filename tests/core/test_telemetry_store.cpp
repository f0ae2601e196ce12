// SPDX-License-Identifier: GPL-3.0-or-later
// The record store: unset counts, reset keeping old slots, slots never filled,
// capacity kept first or newest.
#include "core/telemetry_store.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

using vantorel::core::ChannelGroup;
using vantorel::core::TelemetryStore;
using vantorel::core::TimestampText;

class TestTelemetryStore final : public QObject {
    Q_OBJECT

private slots:
    void countsBeforeFirstReset();
    void resetKeepsSlots();
    void capacity();
    void unfilledSlotsReadEmpty();
    void keepNewestRolls_data();
    void keepNewestRolls();
    void resetAfterRollingStartsAfresh();
};

void TestTelemetryStore::countsBeforeFirstReset() {
    TelemetryStore store;
    // Before any reset, the Eps and Radio counts are unset while the Status count is set, at 0.
    QVERIFY(!store.isCountSet(ChannelGroup::Eps));
    QVERIFY(!store.isCountSet(ChannelGroup::Radio));
    QVERIFY(store.isCountSet(ChannelGroup::Status));
    QCOMPARE(store.count(ChannelGroup::Eps), 0);
    QCOMPARE(store.countText(ChannelGroup::Radio), std::string());
    // countsText joins the three groups with " | " and shows an unset count as nothing after the
    // colon.
    QCOMPARE(store.countsText(), std::string("EPS:  | Radio:  | Status: 0"));

    // An append before any reset starts an unset count at 1.
    QVERIFY(store.appendRecord(ChannelGroup::Radio) != nullptr);
    QCOMPARE(store.countsText(), std::string("EPS:  | Radio: 1 | Status: 0"));
    // A reset sets every count, so all three read 0.
    store.resetCounts();
    QCOMPARE(store.countsText(), std::string("EPS: 0 | Radio: 0 | Status: 0"));
}

void TestTelemetryStore::resetKeepsSlots() {
    TelemetryStore store;
    store.resetCounts();
    for (int i = 1; i <= 500; ++i) {
        auto* record = store.appendRecord(ChannelGroup::Radio);
        QVERIFY(record != nullptr);
        record->values[22] = i;
        record->timestamp = TimestampText("first");
    }
    // A reset zeroes the count but keeps the 500 filled slots. The next 100 appends overwrite
    // slots 1 to 100, and slots 101 to 500 still hold the old values and timestamps.
    store.resetCounts();
    for (int i = 1; i <= 100; ++i) {
        store.appendRecord(ChannelGroup::Radio)->values[22] = -i;
    }
    QCOMPARE(store.count(ChannelGroup::Radio), 100);
    QCOMPARE(store.record(ChannelGroup::Radio, 100).values[22], -100.0);
    QCOMPARE(store.record(ChannelGroup::Radio, 101).values[22], 101.0);
    QCOMPARE(store.record(ChannelGroup::Radio, 500).values[22], 500.0);
    QCOMPARE(std::string(store.record(ChannelGroup::Radio, 500).timestamp.view()),
             std::string("first"));
    // Other tables and slot 0 were never written.
    QCOMPARE(store.record(ChannelGroup::Eps, 1).values[22], 0.0);
    // Record numbers start at 1, so slot 0 is never written by appendRecord.
    QCOMPARE(store.record(ChannelGroup::Radio, 0).values[22], 0.0);
}

void TestTelemetryStore::unfilledSlotsReadEmpty() {
    TelemetryStore store;
    store.resetCounts();
    auto* record = store.appendRecord(ChannelGroup::Eps);
    record->timestamp = TimestampText("2015-07-13 12:00:00 UTC");
    record->values[1] = 7.5;
    // Beyond the slots filled, up to the last record number, in every table.
    for (const int number : {2, 64, 65, 9999, TelemetryStore::Capacity}) {
        for (const ChannelGroup group : {ChannelGroup::Eps, ChannelGroup::Radio}) {
            const auto& empty = store.record(group, number);
            QCOMPARE(std::string(empty.timestamp.view()), std::string());
            QCOMPARE(empty.values[1], 0.0);
        }
    }
    QCOMPARE(store.record(ChannelGroup::Eps, 1).values[1], 7.5);
    // Filling far slots later keeps the earlier ones (the table grows in place).
    for (int i = 2; i <= 5000; ++i) {
        store.appendRecord(ChannelGroup::Eps)->values[1] = i;
    }
    QCOMPARE(std::string(store.record(ChannelGroup::Eps, 1).timestamp.view()),
             std::string("2015-07-13 12:00:00 UTC"));
    QCOMPARE(store.record(ChannelGroup::Eps, 1).values[1], 7.5);
    QCOMPARE(store.record(ChannelGroup::Eps, 5000).values[1], 5000.0);
    // The slot just past the last one filled still reads as empty.
    QCOMPARE(store.record(ChannelGroup::Eps, 5001).values[1], 0.0);
}

void TestTelemetryStore::keepNewestRolls_data() {
    QTest::addColumn<int>("appended");
    QTest::addColumn<bool>("rolled");

    // The rows straddle Capacity: rolling over starts only with the first append beyond it.
    QTest::newRow("below capacity") << TelemetryStore::Capacity - 1 << false;
    QTest::newRow("at capacity") << TelemetryStore::Capacity << false;
    QTest::newRow("one beyond") << TelemetryStore::Capacity + 1 << true;
    QTest::newRow("a whole turn and more") << 2 * TelemetryStore::Capacity + 17 << true;
}

void TestTelemetryStore::keepNewestRolls() {
    QFETCH(int, appended);
    QFETCH(bool, rolled);

    TelemetryStore store;
    store.resetCounts();
    // KeepNewest never refuses an append. Once full, each new record replaces the oldest, so
    // nothing is counted as dropped.
    store.setRetention(TelemetryStore::Retention::KeepNewest);
    for (int i = 1; i <= appended; ++i) {
        auto* record = store.appendRecord(ChannelGroup::Radio);
        QVERIFY(record != nullptr);
        record->values[22] = i;
        record->timestamp = TimestampText(std::to_string(i));
    }
    // kept is the number of records still held, which is never more than Capacity.
    const int kept = std::min(appended, TelemetryStore::Capacity);
    QCOMPARE(store.count(ChannelGroup::Radio), kept);
    QCOMPARE(store.rolledOver(ChannelGroup::Radio), rolled);
    QCOMPARE(store.rolledOver(ChannelGroup::Eps), false);
    QCOMPARE(store.droppedCount(ChannelGroup::Radio), 0);
    // Record n is the n-th oldest kept, whichever slot it lives in.
    const int firstKept = appended - kept + 1;
    for (const int n : {1, 2, kept / 2, kept - 1, kept}) {
        QCOMPARE(store.record(ChannelGroup::Radio, n).values[22], double(firstKept + n - 1));
        QCOMPARE(std::string(store.record(ChannelGroup::Radio, n).timestamp.view()),
                 std::to_string(firstKept + n - 1));
    }
    // Slot 0 stays zero even after rolling over.
    QCOMPARE(store.record(ChannelGroup::Radio, 0).values[22], 0.0);
}

void TestTelemetryStore::resetAfterRollingStartsAfresh() {
    TelemetryStore store;
    store.resetCounts();
    store.setRetention(TelemetryStore::Retention::KeepNewest);
    for (int i = 1; i <= TelemetryStore::Capacity + 3; ++i) {
        store.appendRecord(ChannelGroup::Status)->values[30] = i;
    }
    QVERIFY(store.rolledOver(ChannelGroup::Status));
    // A reset clears the rolled-over flag but leaves the retention mode as it was.
    store.resetCounts();
    QVERIFY(!store.rolledOver(ChannelGroup::Status));
    QCOMPARE(store.retention(), TelemetryStore::Retention::KeepNewest);
    store.appendRecord(ChannelGroup::Status)->values[30] = -1;
    QCOMPARE(store.record(ChannelGroup::Status, 1).values[30], -1.0);
    // Back to files: records beyond capacity are dropped again.
    store.setRetention(TelemetryStore::Retention::KeepFirst);
    // The reset after switching to KeepFirst starts Status at 0 again, so exactly Capacity appends
    // fit.
    store.resetCounts();
    for (int i = 1; i <= TelemetryStore::Capacity; ++i) {
        QVERIFY(store.appendRecord(ChannelGroup::Status) != nullptr);
    }
    // The first refused append returns null and counts one dropped record.
    QVERIFY(store.appendRecord(ChannelGroup::Status) == nullptr);
    QCOMPARE(store.droppedCount(ChannelGroup::Status), 1);
}

void TestTelemetryStore::capacity() {
    TelemetryStore store;
    store.resetCounts();
    for (int i = 1; i <= TelemetryStore::Capacity; ++i) {
        auto* record = store.appendRecord(ChannelGroup::Status);
        QVERIFY(record != nullptr);
        record->values[30] = i;
    }
    // Filling the table shows that Capacity is 10000: record 10000 holds the last value and
    // countText reads "10000".
    QCOMPARE(store.record(ChannelGroup::Status, 10000).values[30], 10000.0);
    QCOMPARE(store.countText(ChannelGroup::Status), std::string("10000"));
    // Once full, KeepFirst refuses every further append. Each refusal is counted as dropped, the
    // count stays at 10000, and other groups' drop counts stay at 0.
    QVERIFY(store.appendRecord(ChannelGroup::Status) == nullptr);
    QVERIFY(store.appendRecord(ChannelGroup::Status) == nullptr);
    QCOMPARE(store.count(ChannelGroup::Status), 10000);
    QCOMPARE(store.droppedCount(ChannelGroup::Status), 2);
    QCOMPARE(store.droppedCount(ChannelGroup::Eps), 0);
    // A log of some tens of gigabytes drops more packets than an int can count.
    static_assert(std::numeric_limits<decltype(store.droppedCount(ChannelGroup::Eps))>::max() >=
                  std::int64_t{1} << 40);
    // A reset clears the drop count and makes room again, so the next append succeeds.
    store.resetCounts();
    QCOMPARE(store.droppedCount(ChannelGroup::Status), 0);
    QVERIFY(store.appendRecord(ChannelGroup::Status) != nullptr);
}

QTEST_APPLESS_MAIN(TestTelemetryStore)
#include "test_telemetry_store.moc"
