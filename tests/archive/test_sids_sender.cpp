// SPDX-License-Identifier: GPL-3.0-or-later
// The SiDS sender against a small server of the test that captures each
// request and gives the answer the case asks for: the request field by field,
// what each answer does to the outbox, the order of frames, and a password
// kept out of every name and message; and over TLS on loopback, with a
// certificate made for the test: refused while it is not trusted, sent once it
// is.
#include "archive/archive.h"
#include "archive/sids_outbox.h"
#include "core/sids_submission.h"
#include "live/sids_sender.h"
#include "tests/support/archive_backends.h"
#include "tests/support/loopback_certificate.h"
#include "tests/support/sids_capturing_server.h"

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using archive::Archive;
using archive::ArchiveLocation;
using archive::OutboxCounts;
using testsupport::CapturedRequest;
using testsupport::CapturingServer;

namespace {

constexpr std::int64_t FrameTime = 1'795'255'962'560; // 2026-11-21T10:12:42.560Z

std::vector<std::uint8_t> frameBytes(int n) {
    return {0x00, 0x82, 0xA0, 0x0F, static_cast<std::uint8_t>(n)};
}

live::SidsStation station() {
    return {99901, {49.73145, -8.95564}, "2.1.0"};
}

QUrl serverUrl(quint16 port, const QString& userInfo = {}) {
    QUrl url(QStringLiteral("http://127.0.0.1/api/telemetry/"));
    url.setPort(port);
    if (!userInfo.isEmpty()) {
        url.setUserInfo(userInfo);
    }
    return url;
}

} // namespace

class TestSidsSender final : public QObject {
    Q_OBJECT

    std::unique_ptr<Archive> freshArchive() {
        QFETCH_GLOBAL(QString, backend);
        return testsupport::ArchiveBackends::freshArchive(backend, m_dir);
    }

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void requestFieldByField() {
        auto archive = freshArchive();
        QVERIFY(archive);
        CapturingServer server(201);
        const QUrl url = serverUrl(server.port());
        archive::SidsOutbox outbox(*archive);
        QVERIFY(outbox.queue(live::SidsSender::serverName(url).toStdString(), "QZ9GS/P", FrameTime,
                             frameBytes(0xAB)));
        live::SidsSender sender(*archive, url, station());
        QSignalSpy idle(&sender, &live::SidsSender::idle);
        sender.start();
        QVERIFY(idle.wait(5000));

        QCOMPARE(server.requests().size(), 1);
        const CapturedRequest& request = server.requests().front();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/telemetry/"));
        QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
        const QList<QByteArray> fields = request.body.split('&');
        const QList<QByteArray> expected{
            "noradID=99901",      "source=QZ9GS%2FP", "timestamp=2026-11-21T10%3A12%3A42.560Z",
            "frame=82A00FAB",     "locator=longLat",  "longitude=8.95564W",
            "latitude=49.73145N", "version=2.1.0"};
        QCOMPARE(fields, expected);
        QCOMPARE(sender.counts(), (OutboxCounts{1, 0, 0}));
        QCOMPARE(live::SidsSender::countsText(sender.counts()),
                 QStringLiteral("SiDS: 1 sent, 0 waiting, 0 refused"));
    }

    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("201 taken") << 201 << QByteArray() << 1 << 0 << 0 << QString();
        QTest::newRow("400 refused with the server's answer")
            << 400 << QByteArray("frame is not hex\nmore") << 0 << 0 << 1
            << QStringLiteral("400 frame is not hex");
        QTest::newRow("403 refused")
            << 403 << QByteArray("go away") << 0 << 0 << 1 << QStringLiteral("403 go away");
        QTest::newRow("500 retried")
            << 500 << QByteArray("oops") << 0 << 1 << 0 << QStringLiteral("500 oops");
        QTest::newRow("503 retried") << 503 << QByteArray() << 0 << 1 << 0 << QStringLiteral("503");
    }

    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, sent);
        QFETCH(int, waiting);
        QFETCH(int, refused);
        QFETCH(QString, message);
        auto archive = freshArchive();
        QVERIFY(archive);
        CapturingServer server(status, body);
        const QUrl url = serverUrl(server.port());
        archive::SidsOutbox outbox(*archive);
        const std::string name = live::SidsSender::serverName(url).toStdString();
        QVERIFY(outbox.queue(name, "QZ9GS", FrameTime, frameBytes(1)));
        live::SidsSender sender(*archive, url, station());
        QSignalSpy idle(&sender, &live::SidsSender::idle);
        QSignalSpy retrying(&sender, &live::SidsSender::retrying);
        QSignalSpy refusals(&sender, &live::SidsSender::refused);
        sender.start();
        QTRY_VERIFY_WITH_TIMEOUT(idle.size() + retrying.size() > 0, 5000);
        QCOMPARE(sender.counts(), (OutboxCounts{sent, waiting, refused}));
        QCOMPARE(server.requests().size(), 1);
        if (refused > 0) {
            QCOMPARE(refusals.size(), 1);
            QVERIFY2(refusals.front().front().toString().endsWith(message),
                     qPrintable(refusals.front().front().toString()));
        }
        if (waiting > 0) {
            QCOMPARE(retrying.size(), 1);
            QVERIFY2(retrying.front().front().toString().endsWith(message),
                     qPrintable(retrying.front().front().toString()));
            QCOMPARE(retrying.front().at(1).toInt(), 1);
            std::optional<archive::OutboxEntry> entry;
            QVERIFY(outbox.next(name, entry));
            QVERIFY(entry);
            QCOMPARE(entry->attempts, 1);
        }
    }

    void unreachableServerIsRetried() {
        auto archive = freshArchive();
        QVERIFY(archive);
        // A port that was just free: nobody listens there.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        const QUrl url = serverUrl(port);
        archive::SidsOutbox outbox(*archive);
        QVERIFY(outbox.queue(live::SidsSender::serverName(url).toStdString(), "QZ9GS", FrameTime,
                             frameBytes(1)));
        live::SidsSender sender(*archive, url, station());
        QSignalSpy retrying(&sender, &live::SidsSender::retrying);
        sender.start();
        QVERIFY(retrying.wait(10000));
        QCOMPARE(sender.counts(), (OutboxCounts{0, 1, 0}));
    }

    void framesGoInOrder() {
        auto archive = freshArchive();
        QVERIFY(archive);
        CapturingServer server(201);
        const QUrl url = serverUrl(server.port());
        archive::SidsOutbox outbox(*archive);
        const std::string name = live::SidsSender::serverName(url).toStdString();
        for (int n = 0; n < 5; ++n) {
            QVERIFY(outbox.queue(name, "QZ9GS", FrameTime + (5 - n), frameBytes(n)));
        }
        live::SidsSender sender(*archive, url, station());
        QSignalSpy idle(&sender, &live::SidsSender::idle);
        sender.start();
        QVERIFY(idle.wait(5000));
        QCOMPARE(server.requests().size(), 5);
        for (int n = 0; n < 5; ++n) {
            core::SidsSubmission submission;
            std::string error;
            QVERIFY(core::parseSidsSubmission({}, server.requests().at(n).body.toStdString(),
                                              submission, error));
            QCOMPARE(submission.frame.back(), static_cast<std::uint8_t>(n));
        }
        QCOMPARE(sender.counts(), (OutboxCounts{5, 0, 0}));
    }

    void passwordNeverShown() {
        auto archive = freshArchive();
        QVERIFY(archive);
        CapturingServer server(400, QByteArrayLiteral("no"));
        const QUrl url = serverUrl(server.port(), QStringLiteral("station:s3cret"));
        const QString name = live::SidsSender::serverName(url);
        QVERIFY(!name.contains(QLatin1String("s3cret")));
        QVERIFY(name.contains(QLatin1String("station@127.0.0.1")));
        archive::SidsOutbox outbox(*archive);
        QVERIFY(outbox.queue(name.toStdString(), "QZ9GS", FrameTime, frameBytes(1)));
        live::SidsSender sender(*archive, url, station());
        QCOMPARE(sender.serverName(), name);
        QSignalSpy refusals(&sender, &live::SidsSender::refused);
        sender.start();
        QVERIFY(refusals.wait(5000));
        QVERIFY(!refusals.front().front().toString().contains(QLatin1String("s3cret")));
        QCOMPARE(sender.counts(), (OutboxCounts{0, 0, 1}));
    }

    void serverUrls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::newRow("https") << "https://db.satnogs.org/api/telemetry/" << true;
        QTest::newRow("http with port") << "http://mission.example.org:8040/" << true;
        QTest::newRow("ftp") << "ftp://example.org/" << false;
        QTest::newRow("no host") << "http:///api/telemetry/" << false;
        QTest::newRow("words") << "somewhere" << false;
    }
    void serverUrls() {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        QString error;
        QCOMPARE(live::SidsSender::isServerUrl(QUrl(url, QUrl::StrictMode), error), valid);
        QCOMPARE(error.isEmpty(), valid);
    }

    void https_data() {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("refused");
        QTest::newRow("untrusted: refused with the certificate error") << false << 0 << 1;
        QTest::newRow("its CA trusted: sent") << true << 1 << 0;
    }

    void https() {
        QFETCH(bool, trusted);
        QFETCH(int, sent);
        QFETCH(int, refused);
        const OutboxCounts counts{sent, 0, refused};
        if (!QSslSocket::supportsSsl()) {
            QFAIL("Qt Network has no TLS backend");
        }
        const testsupport::LoopbackCertificate made =
            testsupport::makeLoopbackCertificate(m_dir.path());
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        auto archive = freshArchive();
        QVERIFY(archive);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(made.certificate);
        tls.setPrivateKey(made.key);
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        CapturingServer server(201, tls);
        QUrl url(QStringLiteral("https://op:secret@127.0.0.1/api/telemetry/"));
        url.setPort(server.port());
        archive::SidsOutbox outbox(*archive);
        QVERIFY(outbox.queue(live::SidsSender::serverName(url).toStdString(), "QZ9GS", FrameTime,
                             frameBytes(0x5A)));

        // The process's defaults are the system's certificates, as the
        // program has them; the test's CA is added to them, never put in
        // their place, and the check of the peer stays as it is.
        const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
        if (trusted) {
            QSslConfiguration withTestCa = system;
            withTestCa.addCaCertificate(made.certificate);
            QSslConfiguration::setDefaultConfiguration(withTestCa);
        }
        live::SidsSender sender(*archive, url, station());
        QSignalSpy idle(&sender, &live::SidsSender::idle);
        QSignalSpy refusals(&sender, &live::SidsSender::refused);
        QSignalSpy retrying(&sender, &live::SidsSender::retrying);
        sender.start();
        const bool done = idle.wait(10000);
        QSslConfiguration::setDefaultConfiguration(system);
        QVERIFY(done);
        QCOMPARE(sender.counts(), counts);
        QCOMPARE(retrying.size(), 0);
        if (trusted) {
            QCOMPARE(server.requests().size(), 1);
            QVERIFY(server.requests().front().body.startsWith("noradID=99901&source=QZ9GS&"));
            QCOMPARE(refusals.size(), 0);
            return;
        }
        // Refused for good: tried once, not again.
        QCOMPARE(refusals.size(), 1);
        const QString message = refusals.front().front().toString();
        QVERIFY2(message.contains(u"certificate"_qs, Qt::CaseInsensitive), qPrintable(message));
        QVERIFY2(message.startsWith(u"https://op@127.0.0.1:"_qs), qPrintable(message));
        QVERIFY(!message.contains(u"secret"_qs));
        QCOMPARE(server.requests().size(), 0);
        QTRY_COMPARE(server.handshakes(), 1);
        QTest::qWait(300);
        QCOMPARE(server.handshakes(), 1);
        QCOMPARE(sender.counts(), counts);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSidsSender)
#include "test_sids_sender.moc"
