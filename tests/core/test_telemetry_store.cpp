// The record store: unset counts, reset keeping old slots, capacity.
#include "core/telemetry_store.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <string>

using vantorel::core::ChannelGroup;
using vantorel::core::TelemetryStore;

class TestTelemetryStore final : public QObject {
    Q_OBJECT

private slots:
    void countsBeforeFirstReset();
    void resetKeepsSlots();
    void capacity();
};

void TestTelemetryStore::countsBeforeFirstReset() {
    TelemetryStore store;
    QVERIFY(!store.isCountSet(ChannelGroup::Eps));
    QVERIFY(!store.isCountSet(ChannelGroup::Radio));
    QVERIFY(store.isCountSet(ChannelGroup::Status));
    QCOMPARE(store.count(ChannelGroup::Eps), 0);
    QCOMPARE(store.countText(ChannelGroup::Radio), std::string());
    QCOMPARE(store.countsText(), std::string("EPS:  | Radio:  | Status: 0"));

    // An append before any reset starts an unset count at 1.
    QVERIFY(store.appendRecord(ChannelGroup::Radio) != nullptr);
    QCOMPARE(store.countsText(), std::string("EPS:  | Radio: 1 | Status: 0"));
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
        record->timestamp = "first";
    }
    store.resetCounts();
    for (int i = 1; i <= 100; ++i) {
        store.appendRecord(ChannelGroup::Radio)->values[22] = -i;
    }
    QCOMPARE(store.count(ChannelGroup::Radio), 100);
    QCOMPARE(store.record(ChannelGroup::Radio, 100).values[22], -100.0);
    QCOMPARE(store.record(ChannelGroup::Radio, 101).values[22], 101.0);
    QCOMPARE(store.record(ChannelGroup::Radio, 500).values[22], 500.0);
    QCOMPARE(store.record(ChannelGroup::Radio, 500).timestamp, std::string("first"));
    // Other tables and slot 0 were never written.
    QCOMPARE(store.record(ChannelGroup::Eps, 1).values[22], 0.0);
    QCOMPARE(store.record(ChannelGroup::Radio, 0).values[22], 0.0);
}

void TestTelemetryStore::capacity() {
    TelemetryStore store;
    store.resetCounts();
    for (int i = 1; i <= TelemetryStore::Capacity; ++i) {
        auto* record = store.appendRecord(ChannelGroup::Status);
        QVERIFY(record != nullptr);
        record->values[30] = i;
    }
    QCOMPARE(store.record(ChannelGroup::Status, 10000).values[30], 10000.0);
    QCOMPARE(store.countText(ChannelGroup::Status), std::string("10000"));
    QVERIFY(store.appendRecord(ChannelGroup::Status) == nullptr);
    QVERIFY(store.appendRecord(ChannelGroup::Status) == nullptr);
    QCOMPARE(store.count(ChannelGroup::Status), 10000);
    QCOMPARE(store.droppedCount(ChannelGroup::Status), 2);
    QCOMPARE(store.droppedCount(ChannelGroup::Eps), 0);
    // A log of some tens of gigabytes drops more packets than an int can count.
    static_assert(std::numeric_limits<decltype(store.droppedCount(ChannelGroup::Eps))>::max() >=
                  std::int64_t{1} << 40);
    store.resetCounts();
    QCOMPARE(store.droppedCount(ChannelGroup::Status), 0);
    QVERIFY(store.appendRecord(ChannelGroup::Status) != nullptr);
}

QTEST_APPLESS_MAIN(TestTelemetryStore)
#include "test_telemetry_store.moc"
