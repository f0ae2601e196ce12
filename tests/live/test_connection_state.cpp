// SPDX-License-Identifier: GPL-3.0-or-later
// The one line that tells the operator where the reception stands.
#include "live/connection_state.h"

#include <QTest>
#include <QTimeZone>

using vantorel::live::ConnectionState;
using vantorel::live::describeConnection;
using vantorel::live::describeConnectionBriefly;
using Phase = ConnectionState::Phase;

// Checks, row by row, the full and the brief text that one ConnectionState gives the operator.
class TestConnectionState final : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
};

// Each row pairs a state with its expected full text and brief text; every row shares the same
// source and connection time.
void TestConnectionState::texts_data() {
    QTest::addColumn<ConnectionState>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("brief");

    // In UTC+5:45: the texts must be UTC whatever zone a time comes in.
    const QDateTime connected(QDate(2026, 12, 13), QTime(9, 55, 0),
                              QTimeZone(QByteArrayLiteral("Asia/Kathmandu")));
    // 04:12:30.900 UTC is shown as 04:12:30 in both texts, so fractions of a second are dropped
    // rather than rounded up to :31.
    const QDateTime lost(QDate(2026, 12, 13), QTime(4, 12, 30, 900), QTimeZone::utc());
    // Builds a state with the fixed source and connectedSince (09:55 at UTC+5:45, which is
    // 04:10:00 UTC as the rows expect). The defaults are no frames, no reason, no retry and an
    // invalid lostAt.
    const auto state = [&](Phase phase, qint64 frames = 0, QString reason = {}, int retry = 0,
                           QDateTime lostAt = {}) {
        ConnectionState s;
        s.phase = phase;
        s.source = QStringLiteral("localhost:8001");
        s.connectedSince = connected;
        s.frames = frames;
        s.reason = std::move(reason);
        s.retryInSeconds = retry;
        s.lostAt = std::move(lostAt);
        return s;
    };

    // Neither text for Idle names the source.
    QTest::newRow("idle") << state(Phase::Idle) << "not receiving"
                          << "not receiving";
    QTest::newRow("connecting") << state(Phase::Connecting) << "connecting to localhost:8001"
                                << "connecting to localhost:8001";
    QTest::newRow("connected, no frames yet")
        << state(Phase::Connected)
        << "connected to localhost:8001 since 2026-12-13 04:10:00 UTC with 0 frames"
        << "connected since 04:10:00 UTC, 0 frames";
    // One frame takes the singular "frame"; 0 and 123456 take "frames".
    QTest::newRow("connected, one frame")
        << state(Phase::Connected, 1)
        << "connected to localhost:8001 since 2026-12-13 04:10:00 UTC with 1 frame"
        << "connected since 04:10:00 UTC, 1 frame";
    QTest::newRow("connected, many frames")
        << state(Phase::Connected, 123456)
        << "connected to localhost:8001 since 2026-12-13 04:10:00 UTC with 123456 frames"
        << "connected since 04:10:00 UTC, 123456 frames";
    QTest::newRow("lost")
        << state(Phase::Waiting, 0, QStringLiteral("the TNC closed the connection"), 1, lost)
        << QStringLiteral(
               "lost localhost:8001 at 2026-12-13 04:12:30 UTC: the TNC closed the connection — "
               "retrying in 1 s")
        << QStringLiteral("lost at 04:12:30 UTC, retrying in 1 s: the TNC closed the connection");
    QTest::newRow("still lost, refused")
        << state(Phase::Waiting, 0, QStringLiteral("connection refused"), 8, lost)
        << QStringLiteral(
               "lost localhost:8001 at 2026-12-13 04:12:30 UTC: connection refused — retrying "
               "in 8 s")
        << QStringLiteral("lost at 04:12:30 UTC, retrying in 8 s: connection refused");
    // With lostAt left invalid, a Waiting state reads as never reached ("cannot reach",
    // "unreachable") instead of lost at a time.
    QTest::newRow("never reached")
        << state(Phase::Waiting, 0, QStringLiteral("host name not found"), 30)
        << QStringLiteral("cannot reach localhost:8001: host name not found — retrying in 30 s")
        << QStringLiteral("unreachable, retrying in 30 s: host name not found");
    QTest::newRow("stopped") << state(Phase::Stopped) << "stopped receiving from localhost:8001"
                             << "stopped receiving from localhost:8001";
}

// Runs once per row of texts_data and compares both describe functions against that row.
void TestConnectionState::texts() {
    QFETCH(ConnectionState, state);
    QFETCH(QString, text);
    QFETCH(QString, brief);
    QCOMPARE(describeConnection(state), text);
    QCOMPARE(describeConnectionBriefly(state), brief);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestConnectionState)
#include "test_connection_state.moc"
