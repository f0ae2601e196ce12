// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-decode receiving live into the archive, on both backends, from a
// TNC played by a loopback server in the test: every frame archived while
// the pass goes on, readable meanwhile, completed by importing the recording
// after a kill -9, kept while the server restarts, and refused at the start
// when the archive would not know the station.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/log_import.h"
#include "archive/pass_list.h"
#include "tests/support/archive_backends.h"
#include "tests/support/files.h"
#include "tests/support/live_decode_session.h"
#include "tools/kiss_log_builder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <string>

using namespace vantorel;
using testsupport::ArchiveBackends;

namespace {

constexpr int Timeout = 30000;
const QString Station = QStringLiteral("QZ9GS");

QByteArray pass(int frames, int first = 0) {
    tools::KissLogBuilder log;
    for (int i = first; i < first + frames; ++i) {
        switch (i % 3) {
        case 0: {
            tools::EpsFields eps;
            eps.words[0] = static_cast<std::uint16_t>(3000 + i);
            log.eps(eps);
            break;
        }
        case 1: {
            tools::RadioFields radio;
            radio.words[1] = static_cast<std::uint16_t>(200 + i);
            log.radio(radio);
            break;
        }
        default:
            log.status(static_cast<std::uint16_t>(40000 + i));
        }
    }
    return QByteArray::fromStdString(log.bytes());
}

// -1 when the archive cannot be read.
std::int64_t archivedFrames(const std::string& location, std::string* error = nullptr) {
    std::string reason;
    archive::ArchiveStatistics statistics;
    const auto opened = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                               archive::Archive::Access::Read, reason);
    if (opened == nullptr || !archive::readStatistics(*opened, statistics, reason)) {
        if (error != nullptr) {
            *error = reason;
        }
        return -1;
    }
    if (error != nullptr) {
        error->clear();
    }
    return statistics.frames;
}

// Imports the recording as the station's; the result's counts.
archive::ImportResult importRecording(const std::string& location, const QString& recording) {
    std::string error;
    const auto opened = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                               archive::Archive::Access::Write, error);
    if (opened == nullptr) {
        archive::ImportResult failed;
        failed.errorString = error;
        return failed;
    }
    archive::LogImport import(*opened, Station.toStdString());
    return import.importFile(QFile::encodeName(recording).toStdString());
}

// A live session of the decoder against a TNC of the test.
class Session final : public testsupport::LiveDecodeSession {
public:
    Session(const QTemporaryDir& home, const QStringList& options)
        : LiveDecodeSession(QStringLiteral(VANTOREL_DECODE_PATH), home, options) {}
};

} // namespace

class TestDecodeLiveArchive final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void init();
    void sessionIsArchivedAsItGoes_data();
    void sessionIsArchivedAsItGoes();
    void tncTimestampsGiveTheTimes();
    void killedSessionIsCompletedByTheRecording();
    void serverRestartLosesNothing();
    void refusedAtStart_data();
    void refusedAtStart();

private:
    void writeSettings(const QString& text);

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestDecodeLiveArchive::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

void TestDecodeLiveArchive::writeSettings(const QString& text) {
    QVERIFY(QDir(m_home->path()).mkpath(u".config/vantorel"_qs));
    QVERIFY(
        testsupport::writeFile(m_home->path() + u"/.config/vantorel/vantorel.ini", text.toUtf8()));
}

void TestDecodeLiveArchive::sessionIsArchivedAsItGoes_data() {
    QTest::addColumn<bool>("fromSettings");
    QTest::newRow("named on the command line") << false;
    QTest::newRow("the settings' archive and station") << true;
}

void TestDecodeLiveArchive::sessionIsArchivedAsItGoes() {
    QFETCH_GLOBAL(QString, backend);
    QFETCH(bool, fromSettings);
    const std::string location = ArchiveBackends::freshLocation(backend, *m_home);
    QVERIFY(!location.empty());
    QStringList options{u"--archive"_qs};
    if (fromSettings) {
        writeSettings(u"[station]\ncallsign="_qs + Station + u"\n[archive]\nlocation=" +
                      QString::fromStdString(location) + u"\n");
    } else {
        options << QString::fromStdString(location) << u"--station"_qs << Station;
    }
    Session session(*m_home, options);
    QVERIFY(session.connected());

    // A reader of the archive beside the writing session: it never meets a
    // lock, and sees each burst within a second or so.
    int frames = 0;
    for (int burst = 0; burst < 4; ++burst) {
        session.send(pass(25, frames));
        frames += 25;
        std::string error;
        QTRY_COMPARE_WITH_TIMEOUT(archivedFrames(location, &error), frames, 5000);
        QVERIFY2(error.empty(), error.c_str());
        const auto reader = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                                   archive::Archive::Access::Read, error);
        QVERIFY2(reader != nullptr, error.c_str());
        std::vector<archive::PassInfo> passes;
        QVERIFY2(archive::PassList::read(*reader, archive::TimeRange{0, INT64_MAX}, std::nullopt,
                                         passes, error),
                 error.c_str());
        QCOMPARE(passes.size(), std::size_t{1});
        QCOMPARE(passes.front().frames, frames);
    }
    QCOMPARE(session.end(SIGTERM), 0);
    QVERIFY2(session.error().contains("archived 100 frames to '"), session.error().constData());

    const archive::ImportResult imported = importRecording(location, session.recording());
    QVERIFY2(imported.ok, imported.errorString.c_str());
    QCOMPARE(imported.counts.frames, 100);
    QCOMPARE(imported.counts.alreadyArchived, 100);
    QCOMPARE(archivedFrames(location), 100);
}

void TestDecodeLiveArchive::tncTimestampsGiveTheTimes() {
    QFETCH_GLOBAL(QString, backend);
    const std::string location = ArchiveBackends::freshLocation(backend, *m_home);
    QVERIFY(!location.empty());
    Session session(*m_home,
                    {u"--archive"_qs, QString::fromStdString(location), u"--station"_qs, Station});
    QVERIFY(session.connected());
    // A TNC that stamps its frames itself (gr-satellites): the recording keeps
    // its times, and so must the archive, or an import would not know them.
    tools::KissLogBuilder log;
    for (int second = 0; second < 6; ++second) {
        log.timestamp("2015-07-13 12:34:" + std::to_string(50 + second) + " UTC");
        log.status(static_cast<std::uint16_t>(second));
    }
    session.send(QByteArray::fromStdString(log.bytes()));
    QTRY_COMPARE_WITH_TIMEOUT(archivedFrames(location), 6, 5000);
    QCOMPARE(session.end(SIGTERM), 0);

    std::string error;
    const auto opened = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                               archive::Archive::Access::Read, error);
    QVERIFY2(opened != nullptr, error.c_str());
    archive::ArchiveStatistics statistics;
    QVERIFY2(archive::readStatistics(*opened, statistics, error), error.c_str());
    const std::int64_t first =
        QDateTime(QDate(2015, 7, 13), QTime(12, 34, 50), Qt::UTC).toMSecsSinceEpoch();
    QCOMPARE(statistics.firstTime, std::optional<std::int64_t>(first));
    QCOMPARE(statistics.lastTime, std::optional<std::int64_t>(first + 5000));
    const archive::ImportResult imported = importRecording(location, session.recording());
    QVERIFY2(imported.ok, imported.errorString.c_str());
    QCOMPARE(imported.counts.alreadyArchived, 6);
}

void TestDecodeLiveArchive::killedSessionIsCompletedByTheRecording() {
    QFETCH_GLOBAL(QString, backend);
    const std::string location = ArchiveBackends::freshLocation(backend, *m_home);
    QVERIFY(!location.empty());
    Session session(*m_home,
                    {u"--archive"_qs, QString::fromStdString(location), u"--station"_qs, Station});
    QVERIFY(session.connected());
    session.send(pass(40));
    QTRY_COMPARE_WITH_TIMEOUT(archivedFrames(location), 40, 5000);
    // Killed with frames on their way: some may be in the recording only.
    session.send(pass(300, 40));
    QTest::qWait(20);
    QCOMPARE(session.end(SIGKILL), -1);

    std::string error;
    const std::int64_t before = archivedFrames(location, &error);
    QVERIFY2(before >= 40, error.c_str());
    const archive::ImportResult imported = importRecording(location, session.recording());
    QVERIFY2(imported.ok, imported.errorString.c_str());
    QVERIFY(imported.counts.frames >= 40);
    QCOMPARE(imported.counts.alreadyArchived, before);
    QCOMPARE(imported.counts.newFrames, imported.counts.frames - before);
    QCOMPARE(archivedFrames(location), imported.counts.frames);
}

void TestDecodeLiveArchive::serverRestartLosesNothing() {
    QFETCH_GLOBAL(QString, backend);
    if (backend != QLatin1String(testsupport::PostgresBackend)) {
        QSKIP("a file has no server to restart");
    }
    // A server of this test's own: the shared one serves the other tests.
    const QString state = m_home->path() + u"/postgres";
    const QString cluster = QStringLiteral(VANTOREL_POSTGRES_CLUSTER);
    QCOMPARE(QProcess::execute(cluster, {u"start"_qs, state}), 0);
    const auto stopCluster = qScopeGuard([&] { QProcess::execute(cluster, {u"stop"_qs, state}); });
    const QByteArray uri = testsupport::readFile(state + u"/uri").trimmed();
    qputenv("PGPASSFILE", QFile::encodeName(state + u"/pgpass"));
    const std::string location = uri.toStdString();

    Session session(*m_home, {u"--archive"_qs, QString::fromLatin1(uri), u"--station"_qs, Station});
    QVERIFY(session.connected());
    session.send(pass(30));
    QTRY_COMPARE_WITH_TIMEOUT(archivedFrames(location), 30, 5000);

    QCOMPARE(QProcess::execute(cluster, {u"pause"_qs, state}), 0);
    session.send(pass(50, 30));
    QVERIFY(session.waitForError("cannot write to the archive"));
    QVERIFY2(session.error().contains("reception and recording go on"),
             session.error().constData());
    QCOMPARE(QProcess::execute(cluster, {u"resume"_qs, state}), 0);
    session.send(pass(20, 80));
    QVERIFY(session.waitForError("is back"));
    QTRY_COMPARE_WITH_TIMEOUT(archivedFrames(location), 100, 15000);
    QCOMPARE(session.end(SIGTERM), 0);
    QVERIFY2(session.error().contains("archived 100 frames to '"), session.error().constData());
    QCOMPARE(importRecording(location, session.recording()).counts.alreadyArchived, 100);
}

void TestDecodeLiveArchive::refusedAtStart_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no callsign anywhere") << QStringList{u"--archive"_qs} << QString()
                                          << QByteArray("--archive needs the station's callsign");
    QTest::newRow("a blank callsign in the settings")
        << QStringList{u"--archive"_qs} << u"[station]\ncallsign=\" \"\n"_qs
        << QByteArray("--archive needs the station's callsign");
    QTest::newRow("a password in the URI")
        << QStringList{u"--archive"_qs, u"postgresql://op:secret@localhost/mission"_qs,
                       u"--station"_qs, Station}
        << QString() << QByteArray("a password does not belong on the command line");
    QTest::newRow("a station without --archive")
        << QStringList{u"--station"_qs, Station} << QString()
        << QByteArray("--station needs --archive");
}

void TestDecodeLiveArchive::refusedAtStart() {
    QFETCH(QStringList, options);
    QFETCH(QString, settings);
    QFETCH(QByteArray, message);
    if (!settings.isEmpty()) {
        writeSettings(settings);
    }
    testsupport::checkRefusedAtStart(QStringLiteral(VANTOREL_DECODE_PATH), *m_home, options,
                                     message);
}

QTEST_GUILESS_MAIN(TestDecodeLiveArchive)
#include "test_decode_live_archive.moc"
