// SPDX-License-Identifier: GPL-3.0-or-later
// The waits between attempts to reach a TNC: doubling from 1 s to at most 30 s,
// and back to 1 s once a connection has come up.
#include "live/reconnect_policy.h"

#include <QTest>

using vantorel::live::ReconnectPolicy;

class TestReconnectPolicy final : public QObject {
    Q_OBJECT

private slots:
    void waits_data();
    void waits();
};

void TestReconnectPolicy::waits_data() {
    // Events: 'f' a failed attempt or lost connection (its wait is checked),
    // 'c' a connection that came up.
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<QList<int>>("waits");
    QTest::newRow("doubling to the cap")
        << QByteArray("ffffffff") << QList<int>{1, 2, 4, 8, 16, 30, 30, 30};
    QTest::newRow("connection resets") << QByteArray("fffcf") << QList<int>{1, 2, 4, 1};
    QTest::newRow("reset at the cap")
        << QByteArray("fffffffcff") << QList<int>{1, 2, 4, 8, 16, 30, 30, 1, 2};
    QTest::newRow("connection before any failure") << QByteArray("cf") << QList<int>{1};
    QTest::newRow("lost again at once after each connection")
        << QByteArray("fcfcfcf") << QList<int>{1, 1, 1, 1};
}

void TestReconnectPolicy::waits() {
    QFETCH(QByteArray, events);
    QFETCH(QList<int>, waits);
    ReconnectPolicy policy;
    QList<int> seen;
    for (const char event : events) {
        if (event == 'c') {
            policy.reset();
        } else {
            seen += policy.nextDelaySeconds();
        }
    }
    QCOMPARE(seen, waits);
}

QTEST_GUILESS_MAIN(TestReconnectPolicy)
#include "test_reconnect_policy.moc"
