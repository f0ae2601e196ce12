// SPDX-License-Identifier: GPL-3.0-or-later
// KISS over TCP against a server on the loopback interface: bytes arrive whole
// and in order, a TNC that goes away is waited for with growing pauses and
// reached again, and every failure reads as what it is.
#include "live/tcp_kiss_source.h"
#include "tests/live/source_watch.h"
#include "tests/support/free_port.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <memory>
#include <sys/socket.h>

using vantorel::live::ConnectionState;
using vantorel::live::TcpEndpoint;
using vantorel::live::TcpKissSource;
using vantorel::testsupport::SourceWatch;
using Phase = ConnectionState::Phase;
using namespace std::chrono_literals;

using vantorel::testsupport::freePort;
namespace {

// One second of the reconnect policy lasts this long in these tests.
constexpr auto Second = 20ms;

// A port on 127.0.0.1 that nothing listens on, at least for a moment.
// The server's side of the connection the source makes. The event loop runs
// meanwhile, so the source's retries go on.
QTcpSocket* acceptClient(QTcpServer& server) {
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000)) {
        return nullptr;
    }
    return server.nextPendingConnection();
}

QByteArray kissBytes(int n) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        bytes += static_cast<char>(i * 7 % 256);
    }
    return bytes;
}

} // namespace

class TestTcpKissSource final : public QObject {
    Q_OBJECT

private slots:
    void receivesAndRidesOutARestart();
    void tellsHowTheConnectionEnded_data();
    void tellsHowTheConnectionEnded();
    void keepsTryingARefusingServer();
    void namesUnknownHost();
    void givesUpOnASilentServer();
    void stopEndsTheSession();
};

void TestTcpKissSource::receivesAndRidesOutARestart() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    TcpKissSource source(TcpEndpoint{QStringLiteral("127.0.0.1"), port});
    source.setSecondLength(Second);
    SourceWatch watch(source);
    source.start();
    QCOMPARE(source.state().phase, Phase::Connecting);

    QPointer<QTcpSocket> client = acceptClient(server);
    QVERIFY(client);
    QTRY_COMPARE(source.state().phase, Phase::Connected);
    const QString name = QStringLiteral("127.0.0.1:") + QString::number(port);
    QVERIFY(QRegularExpression(
                QStringLiteral("^connected to ") + QRegularExpression::escape(name) +
                QStringLiteral(" since \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC with 0 "
                               "frames$"))
                .match(watch.texts.last())
                .hasMatch());

    // Bytes in pieces of every size, the last ones written just before the TNC
    // goes away: all arrive, before the loss is reported.
    const QByteArray sent = kissBytes(70000);
    client->write(sent.left(1));
    client->flush();
    QTRY_COMPARE(watch.bytes.size(), 1);
    client->write(sent.mid(1, 65535));
    client->flush();
    QTRY_COMPARE(watch.bytes.size(), 65536);
    source.addFrames(3);
    QVERIFY(describeConnection(source.state()).endsWith(u" with 3 frames"));

    // The TNC stops: it closes the connection and takes a while to listen again.
    server.close();
    client->write(sent.mid(65536));
    client->disconnectFromHost();
    QTRY_COMPARE(watch.lost.size(), 1);
    QCOMPARE(watch.bytes, sent);
    QCOMPARE(watch.bytesAtLoss.value(0), sent.size());
    QCOMPARE(watch.lost.value(0), QStringLiteral("the TNC closed the connection"));
    QCOMPARE(source.state().retryInSeconds, 1);
    QVERIFY(source.state().lostAt.isValid());
    QVERIFY(watch.texts.last().startsWith(QStringLiteral("lost ") + name + u" at "));
    QVERIFY(watch.texts.last().endsWith(u": the TNC closed the connection — retrying in 1 s"));

    // The first retry finds nobody: the next wait is 2 s, and the text still
    // says when the connection was lost.
    QTRY_COMPARE(watch.waits().size(), 2);
    QCOMPARE(watch.waits(), (QList<int>{1, 2}));
    QVERIFY(watch.texts.last().startsWith(QStringLiteral("lost ") + name + u" at "));
    QVERIFY(watch.texts.last().endsWith(
        u": connection refused (is the TNC's KISS server running?) — retrying in 2 s"));

    // The TNC is back: the source reaches it, and the frame count goes on
    // counting the session's frames.
    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    client = acceptClient(server);
    QVERIFY(client);
    QTRY_COMPARE(source.state().phase, Phase::Connected);
    QVERIFY(!source.state().lostAt.isValid());
    QCOMPARE(source.state().frames, 3);
    client->write("after");
    QTRY_COMPARE(watch.bytes, sent + "after");

    // The connection came up, so the next loss waits 1 s again.
    client->abort();
    QTRY_COMPARE(watch.lost.size(), 2);
    QCOMPARE(source.state().retryInSeconds, 1);
    QVERIFY(acceptClient(server));
    QTRY_COMPARE(source.state().phase, Phase::Connected);
    QCOMPARE(watch.phases().left(5), QByteArray("C+WCW"));
    QVERIFY(watch.phases().endsWith("+WC+"));
}

// A TNC that closes its side in order, and a connection reset (a TNC that
// crashed, a firewall): each told as what it was, after every byte it brought.
void TestTcpKissSource::tellsHowTheConnectionEnded_data() {
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QString>("reason");
    QTest::newRow("closed") << false << QStringLiteral("the TNC closed the connection");
    QTest::newRow("reset") << true << QStringLiteral("the connection was reset");
}

void TestTcpKissSource::tellsHowTheConnectionEnded() {
    QFETCH(bool, reset);
    QFETCH(QString, reason);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    TcpKissSource source(TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()});
    source.setSecondLength(Second);
    SourceWatch watch(source);
    source.start();
    QPointer<QTcpSocket> client = acceptClient(server);
    QVERIFY(client);
    QTRY_COMPARE(source.state().phase, Phase::Connected);
    client->write("frames");
    QVERIFY(client->waitForBytesWritten(5000));
    QTRY_COMPARE(watch.bytes, QByteArray("frames"));
    if (reset) {
        // Closed with a zero linger time, a socket sends RST instead of FIN.
        const linger now{1, 0};
        QCOMPARE(::setsockopt(static_cast<int>(client->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                              &now, sizeof now),
                 0);
        client->abort();
    } else {
        client->disconnectFromHost();
    }
    QTRY_COMPARE(watch.lost, QStringList{reason});
    QVERIFY(watch.texts.last().endsWith(u": " + reason + u" — retrying in 1 s"));
    QCOMPARE(source.state().reason, reason);
}

void TestTcpKissSource::keepsTryingARefusingServer() {
    const quint16 port = freePort();
    QVERIFY(port != 0);
    TcpKissSource source(TcpEndpoint{QStringLiteral("127.0.0.1"), port});
    source.setSecondLength(Second / 2);
    SourceWatch watch(source);
    source.start();
    QTRY_VERIFY(watch.waits().size() >= 4);
    QCOMPARE(watch.waits().first(4), (QList<int>{1, 2, 4, 8}));
    QCOMPARE(watch.texts.value(1), QStringLiteral("cannot reach 127.0.0.1:") +
                                       QString::number(port) +
                                       u": connection refused (is the TNC's KISS server "
                                       u"running?) — retrying in 1 s");
    QVERIFY(watch.lost.isEmpty());

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    QVERIFY(acceptClient(server));
    QTRY_COMPARE(source.state().phase, Phase::Connected);
}

void TestTcpKissSource::namesUnknownHost() {
    // .invalid names never resolve.
    TcpKissSource source(TcpEndpoint{QStringLiteral("tnc.invalid"), 8001});
    source.setSecondLength(Second);
    SourceWatch watch(source);
    source.start();
    QTRY_VERIFY_WITH_TIMEOUT(watch.count(Phase::Waiting) >= 2, 30000);
    QCOMPARE(
        watch.texts.value(1),
        QStringLiteral("cannot reach tnc.invalid:8001: host name not found — retrying in 1 s"));
    QCOMPARE(watch.phases().left(4), QByteArray("CWCW"));
}

void TestTcpKissSource::givesUpOnASilentServer() {
    // A server whose queue of connections waiting to be accepted is full: the
    // system drops further requests unanswered, as a TNC host that has hung.
    QTcpServer server;
    server.setListenBacklogSize(0);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    server.pauseAccepting();
    QTcpSocket queued[2];
    for (auto& socket : queued) {
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    }
    QTest::qWait(100);

    TcpKissSource source(TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()});
    source.setSecondLength(Second);
    SourceWatch watch(source);
    source.start();
    QTRY_VERIFY(watch.waits().size() >= 2);
    QCOMPARE(watch.phases().first(4), QByteArray("CWCW"));
    QCOMPARE(watch.texts.value(1), QStringLiteral("cannot reach 127.0.0.1:") +
                                       QString::number(server.serverPort()) +
                                       u": no answer within 10 s — retrying in 1 s");
}

void TestTcpKissSource::stopEndsTheSession() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    TcpKissSource source(TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()});
    source.setSecondLength(Second);
    SourceWatch watch(source);
    source.start();
    QTcpSocket* client = acceptClient(server);
    QVERIFY(client);
    QTRY_COMPARE(source.state().phase, Phase::Connected);
    client->write("last words");
    client->flush();
    QTRY_COMPARE(watch.bytes, QByteArray("last words"));

    source.stop();
    QCOMPARE(source.state().phase, Phase::Stopped);
    QCOMPARE(watch.texts.last(), QStringLiteral("stopped receiving from 127.0.0.1:") +
                                     QString::number(server.serverPort()));
    // The server sees the connection end, and no new one comes.
    QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
    QTest::qWait(static_cast<int>((10 * Second).count()));
    QVERIFY(!server.hasPendingConnections());
    QVERIFY(watch.lost.isEmpty());
    QCOMPARE(watch.phases(), QByteArray("C+."));

    // A stopped source starts again from scratch.
    source.start();
    QVERIFY(acceptClient(server));
    QTRY_COMPARE(source.state().phase, Phase::Connected);
}

QTEST_GUILESS_MAIN(TestTcpKissSource)
#include "test_tcp_kiss_source.moc"
