// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-decode sharing a live session with SiDS servers, on both
// backends: every frame once at our own serve-sids, each request field by
// field, a refusal told with the server's answer, a server that is down and
// then up, what waits at the end kept in the outbox, and the refusals at the
// start when the station, the spacecraft or its place is not known.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/sids_outbox.h"
#include "core/sids_submission.h"
#include "tests/support/archive_backends.h"
#include "tests/support/files.h"
#include "tests/support/free_port.h"
#include "tests/support/live_decode_session.h"
#include "tests/support/sids_capturing_server.h"
#include "tests/support/sids_frames.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <memory>
#include <string>

using namespace vantorel;
using testsupport::ArchiveBackends;
using testsupport::CapturingServer;

namespace {

constexpr int Timeout = testsupport::LiveDecodeSession::Timeout;
const QString Station = QStringLiteral("QZ9GS");
const QString NoradId = QStringLiteral("99901");
const QString Position = QStringLiteral("49.73145,-8.95564");

class Session final : public testsupport::LiveDecodeSession {
public:
    Session(const QTemporaryDir& home, const QStringList& options)
        : LiveDecodeSession(QStringLiteral(VANTOREL_DECODE_PATH), home, options) {}
};

using testsupport::overTheAir;
using testsupport::statusFrames;

QString url(quint16 port, const QString& userInfo = {}) {
    return testsupport::loopbackServerUrl(port, userInfo);
}

QStringList sharingOptions(const std::string& location, const QString& server) {
    return {u"--archive"_qs,  QString::fromStdString(location),
            u"--sids"_qs,     server,
            u"--norad-id"_qs, NoradId,
            u"--station"_qs,  Station,
            u"--position"_qs, Position};
}

std::unique_ptr<archive::Archive> openArchive(const std::string& location) {
    std::string error;
    return archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                  archive::Archive::Access::Read, error);
}

// -1 when the archive cannot be read.
std::int64_t archivedFrames(const std::string& location) {
    const auto opened = openArchive(location);
    archive::ArchiveStatistics statistics;
    std::string error;
    if (opened == nullptr || !archive::readStatistics(*opened, statistics, error)) {
        return -1;
    }
    return statistics.frames;
}

} // namespace

class TestDecodeLiveSids final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void init();
    void everyFrameOnceAtOurOwnServer();
    void requestsFieldByFieldFromTheSettings();
    void refusalIsToldWithTheAnswer();
    void serverDownThenUpGetsEverything();
    void whatWaitsStaysInTheOutbox();
    void refusedAtStart_data();
    void refusedAtStart();

private:
    void writeSettings(const QString& text);
    std::string freshLocation();

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestDecodeLiveSids::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

void TestDecodeLiveSids::writeSettings(const QString& text) {
    QVERIFY(QDir(m_home->path()).mkpath(u".config/vantorel"_qs));
    QVERIFY(
        testsupport::writeFile(m_home->path() + u"/.config/vantorel/vantorel.ini", text.toUtf8()));
}

std::string TestDecodeLiveSids::freshLocation() {
    QFETCH_GLOBAL(QString, backend);
    return ArchiveBackends::freshLocation(backend, *m_home);
}

void TestDecodeLiveSids::everyFrameOnceAtOurOwnServer() {
    const std::string stationArchive = freshLocation();
    QFETCH_GLOBAL(QString, backend);
    const std::string serverArchive = ArchiveBackends::secondFreshLocation(backend, *m_home);
    QVERIFY(!stationArchive.empty() && !serverArchive.empty());
    const quint16 port = testsupport::freePort();
    QProcess server;
    server.setProgram(QStringLiteral(VANTOREL_ARCHIVE_PATH));
    server.setArguments({u"serve-sids"_qs, u"--archive"_qs, QString::fromStdString(serverArchive),
                         u"--listen"_qs, u"127.0.0.1:"_qs + QString::number(port), u"--norad-id"_qs,
                         NoradId});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home->path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->path() + u"/server-config");
    server.setProcessEnvironment(environment);
    server.start();
    QByteArray serverLog;
    QTRY_VERIFY_WITH_TIMEOUT(
        (serverLog += server.readAllStandardError()).contains("taking SiDS submissions"), Timeout);

    Session session(*m_home, sharingOptions(stationArchive, url(port)));
    QVERIFY(session.connected());
    session.send(statusFrames(20));
    session.send(statusFrames(10, 20));
    QTRY_COMPARE_WITH_TIMEOUT(archivedFrames(serverArchive), 30, Timeout);
    QVERIFY(session.waitForError("SiDS: 30 sent, 0 waiting, 0 refused\n"));
    QCOMPARE(session.end(SIGTERM), 0);
    QVERIFY2(!session.error().contains("outbox"), session.error().constData());
    // The server's archive holds what the station's does.
    QCOMPARE(archivedFrames(stationArchive), 30);
    QCOMPARE(archivedFrames(serverArchive), 30);

    server.terminate();
    QVERIFY(server.waitForFinished(Timeout));
    serverLog += server.readAllStandardError();
    QCOMPARE(serverLog.count(" QZ9GS 201\n"), 30);
}

void TestDecodeLiveSids::requestsFieldByFieldFromTheSettings() {
    const std::string location = freshLocation();
    QVERIFY(!location.empty());
    CapturingServer server(201);
    // Everything but the server from the settings; the locator stands in
    // for the position.
    writeSettings(u"[station]\ncallsign=QZ9GS/P\nlocator=JN49gr\n[sids]\nnoradId="_qs + NoradId +
                  u"\n");
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    Session session(*m_home, {u"--archive"_qs, QString::fromStdString(location), u"--sids"_qs,
                              url(server.port())});
    QVERIFY(session.connected());
    constexpr int Frames = 12;
    session.send(statusFrames(Frames));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), Frames, Timeout);
    QVERIFY(session.waitForError("SiDS: 12 sent, 0 waiting, 0 refused\n"));
    QCOMPARE(session.end(SIGTERM), 0);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const auto locator = core::positionOfLocator("JN49gr");
    QVERIFY(locator.has_value());
    const testsupport::ExpectedSubmission expected{NoradId.toLongLong(), "QZ9GS/P", *locator,
                                                   VANTOREL_VERSION,     before,    after};
    for (int n = 0; n < Frames; ++n) {
        testsupport::verifySubmission(server.requests().at(n), n, expected);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

void TestDecodeLiveSids::refusalIsToldWithTheAnswer() {
    const std::string location = freshLocation();
    QVERIFY(!location.empty());
    CapturingServer server(400, QByteArrayLiteral("noradID is not ours"));
    Session session(*m_home, sharingOptions(location, url(server.port(), u"op:secret"_qs)));
    QVERIFY(session.connected());
    session.send(statusFrames(3));
    QVERIFY(session.waitForError("SiDS: 0 sent, 0 waiting, 3 refused\n"));
    QCOMPARE(session.end(SIGTERM), 0);
    // A refusal is not tried again: one request per frame.
    QCOMPARE(server.requests().size(), 3);
    QCOMPARE(session.error().count("refused the frame of"), 3);
    QVERIFY2(session.error().contains(": 400 noradID is not ours\n"), session.error().constData());
    QVERIFY2(!session.error().contains("secret"), session.error().constData());
}

void TestDecodeLiveSids::serverDownThenUpGetsEverything() {
    const std::string location = freshLocation();
    QVERIFY(!location.empty());
    const quint16 port = testsupport::freePort();
    CapturingServer server(201, {}, false);
    Session session(*m_home, sharingOptions(location, url(port)));
    QVERIFY(session.connected());
    session.send(statusFrames(6));
    QVERIFY(session.waitForError("; trying again in "));
    QVERIFY(server.listen(port));
    session.send(statusFrames(4, 6));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 10, Timeout);
    QVERIFY(session.waitForError("SiDS: 10 sent, 0 waiting, 0 refused\n"));
    QCOMPARE(session.end(SIGTERM), 0);
    for (int n = 0; n < 10; ++n) {
        core::SidsSubmission submission;
        std::string error;
        QVERIFY(core::parseSidsSubmission({}, server.requests().at(n).body.toStdString(),
                                          submission, error));
        QCOMPARE(submission.frame, overTheAir(n));
    }
}

void TestDecodeLiveSids::whatWaitsStaysInTheOutbox() {
    const std::string location = freshLocation();
    QVERIFY(!location.empty());
    const QString server = url(testsupport::freePort());
    Session session(*m_home, sharingOptions(location, server));
    QVERIFY(session.connected());
    session.send(statusFrames(5));
    QVERIFY(session.waitForError("SiDS: 0 sent, 5 waiting, 0 refused\n"));
    QCOMPARE(session.end(SIGTERM), 0);
    QVERIFY2(session.error().contains("SiDS: 5 frames wait in the archive's outbox"),
             session.error().constData());

    std::string error;
    const auto opened = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                               archive::Archive::Access::Write, error);
    QVERIFY2(opened != nullptr, error.c_str());
    archive::SidsOutbox outbox(*opened);
    archive::OutboxCounts counts;
    QVERIFY(outbox.counts(server.toStdString(), counts));
    QCOMPARE(counts, (archive::OutboxCounts{0, 5, 0}));
}

void TestDecodeLiveSids::refusedAtStart_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("message");
    const QStringList sids{u"--sids"_qs, u"http://op:secret@127.0.0.1:9/"_qs};
    QTest::newRow("no NORAD ID") << sids + QStringList{u"--station"_qs, Station, u"--position"_qs,
                                                       Position}
                                 << QString()
                                 << QByteArray("SiDS sending needs the spacecraft's NORAD ID");
    QTest::newRow("no callsign") << sids + QStringList{u"--norad-id"_qs, NoradId, u"--position"_qs,
                                                       Position}
                                 << QString()
                                 << QByteArray("SiDS sending needs the station's callsign");
    QTest::newRow("no position") << sids + QStringList{u"--norad-id"_qs, NoradId, u"--station"_qs,
                                                       Station}
                                 << QString()
                                 << QByteArray("SiDS sending needs the station's position");
    QTest::newRow("an invalid locator is no position")
        << sids + QStringList{u"--norad-id"_qs, NoradId}
        << u"[station]\ncallsign=QZ9GS\nlocator=ZZ99\n"_qs
        << QByteArray("SiDS sending needs the station's position");
    QTest::newRow("the settings' sending without a NORAD ID")
        << QStringList{u"--position"_qs, Position}
        << u"[station]\ncallsign=QZ9GS\n[sids]\nsending=true\nserverUrls=http://127.0.0.1:9/\n"_qs
        << QByteArray("SiDS sending needs the spacecraft's NORAD ID");
    QTest::newRow("not http") << QStringList{u"--sids"_qs, u"ftp://127.0.0.1/"_qs} << QString()
                              << QByteArray("is neither http:// nor https://");
    QTest::newRow("a bad NORAD ID")
        << sids + QStringList{u"--norad-id"_qs, u"25544x"_qs} << QString()
        << QByteArray("--norad-id takes a NORAD catalogue number");
    QTest::newRow("a bad position") << sids + QStringList{u"--position"_qs, u"91,0"_qs} << QString()
                                    << QByteArray("--position takes LAT,LON");
    QTest::newRow("an empty URL") << QStringList{u"--sids="_qs} << QString()
                                  << QByteArray("--sids needs a URL");
}

void TestDecodeLiveSids::refusedAtStart() {
    QFETCH(QStringList, options);
    QFETCH(QString, settings);
    QFETCH(QByteArray, message);
    if (!settings.isEmpty()) {
        writeSettings(settings);
    }
    testsupport::checkRefusedAtStart(QStringLiteral(VANTOREL_DECODE_PATH), *m_home, options,
                                     message);
}

QTEST_GUILESS_MAIN(TestDecodeLiveSids)
#include "test_decode_live_sids.moc"
