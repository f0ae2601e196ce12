// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-archive's SiDS commands end to end, the server on both backends:
// a station's archived pass sent with sids-send to our own serve-sids, once
// per frame however often it runs; the server stopped cleanly by SIGTERM; and
// the usage errors of both commands.
#include "tests/support/archive_backends.h"
#include "tests/support/archive_logs.h"
#include "tests/support/files.h"
#include "tests/support/free_port.h"
#include "tests/support/program_run.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using testsupport::runProgram;

namespace {

// Runs the archiver program as a child process, with HOME and XDG_CONFIG_HOME moved into the test
// folder so that only command-line options configure it. sentOnceToOurOwnServer imports a 20-frame
// log into a station archive, starts serve-sids on a free port, waits for its ready line, runs
// sids-send twice, compares the stats --json output of both archives, and stops the server.
// usageErrors feeds bad or missing options to both commands and expects exit code 2 with a
// message. The server test runs once per archive backend row, while the station archive is SQLite
// for each row.
const QString ArchiverPath = QStringLiteral(VANTOREL_ARCHIVE_PATH);

} // namespace

class TestSidsCommands final : public QObject {
    Q_OBJECT

    // No settings file: everything the commands need comes from their options.
    void withoutSettings(QProcess& process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME and the config folder point into the temporary folder, and dropping
        // VANTOREL_ARCHIVE means the archive can come only from --archive.
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_dir.filePath(QStringLiteral("config")));
        environment.remove(QStringLiteral("VANTOREL_ARCHIVE"));
        process.setProcessEnvironment(environment);
    }

    testsupport::ProgramRun archiver(const QStringList& arguments) {
        return runProgram(ArchiverPath, arguments,
                          [this](QProcess& process) { withoutSettings(process); });
    }

    // Only the standard output of stats --json is used, and it is parsed as a JSON object by the
    // caller.
    QByteArray statsOf(const QString& location) {
        const auto run = archiver({QStringLiteral("stats"), QStringLiteral("--json"),
                                   QStringLiteral("--archive"), location});
        return run.standardOutput;
    }

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void sentOnceToOurOwnServer() {
        QFETCH_GLOBAL(QString, backend);
        const QString serverArchive =
            QString::fromStdString(testsupport::ArchiveBackends::freshLocation(backend, m_dir));
        QVERIFY(!serverArchive.isEmpty());
        // The counter gives each backend row its own station file, so the second row's import does
        // not find the first row's frames.
        static int run = 0;
        const QString station = m_dir.filePath(QStringLiteral("station-%1.sqlite").arg(++run));
        const QString log = m_dir.filePath(QStringLiteral("pass.kss"));
        QVERIFY(testsupport::writeFile(
            log, QByteArray::fromStdString(testsupport::archiveTestLog(
                     testsupport::framesEvery(0, 20, testsupport::ArchiveTestStart, 1)))));
        const auto imported =
            archiver({QStringLiteral("import"), QStringLiteral("--archive"), station,
                      QStringLiteral("--station"), QStringLiteral("QZ9GS"), log});
        QVERIFY2(imported.exitCode == 0, imported.standardError.constData());

        const quint16 port = testsupport::freePort();
        QProcess server;
        server.setProgram(ArchiverPath);
        server.setArguments({QStringLiteral("serve-sids"), QStringLiteral("--archive"),
                             serverArchive, QStringLiteral("--listen"),
                             QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--norad-id"),
                             QStringLiteral("99901")});
        withoutSettings(server);
        server.start();
        QByteArray serverLog;
        // readAllStandardError consumes what it returns, so the output is added to serverLog and
        // the final checks see the whole log.
        QTRY_VERIFY_WITH_TIMEOUT(
            (serverLog += server.readAllStandardError()).contains("taking SiDS submissions"),
            10000);

        const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        const QStringList send{QStringLiteral("sids-send"),
                               QStringLiteral("--archive"),
                               station,
                               QStringLiteral("--from"),
                               QStringLiteral("2026-11-21"),
                               QStringLiteral("--to-url"),
                               url,
                               QStringLiteral("--station"),
                               QStringLiteral("QZ9GS"),
                               QStringLiteral("--position"),
                               QStringLiteral("49.73145,8.95564"),
                               QStringLiteral("--norad-id"),
                               QStringLiteral("99901")};
        const auto first = archiver(send);
        QVERIFY2(first.exitCode == 0, first.standardError.constData());
        QCOMPARE(QString::fromUtf8(first.standardOutput),
                 url + QStringLiteral(": 20 queued, SiDS: 20 sent, 0 waiting, 0 refused\n"));
        const auto again = archiver(send);
        QVERIFY2(again.exitCode == 0, again.standardError.constData());
        QCOMPARE(QString::fromUtf8(again.standardOutput),
                 url + QStringLiteral(": 0 queued, SiDS: 20 sent, 0 waiting, 0 refused\n"));

        // The server holds the pass as the station does: the same frames and records.
        const QJsonObject stationStats = QJsonDocument::fromJson(statsOf(station)).object();
        const QJsonObject serverStats = QJsonDocument::fromJson(statsOf(serverArchive)).object();
        // Every listed key must be in the station's stats, and the server's value must equal it.
        for (const char* key : {"frames", "recordsEPS", "recordsRadio", "recordsStatus",
                                "receptions", "stations", "firstFrame", "lastFrame"}) {
            const QString name = QString::fromLatin1(key);
            QVERIFY2(stationStats.contains(name), key);
            QCOMPARE(serverStats.value(name), stationStats.value(name));
        }
        QCOMPARE(serverStats.value(QStringLiteral("frames")).toInt(), 20);

        // On Unix, terminate sends SIGTERM, and the server must then exit normally with code 0.
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        serverLog += server.readAllStandardError();
        // The log must hold exactly 20 lines ending in the station and 201, one for each of the 20
        // frames.
        QCOMPARE(serverLog.count(" QZ9GS 201\n"), 20);
        QVERIFY(serverLog.endsWith("stopped\n"));
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // This sids-send base already has --from and --to-url, and the first three rows add the
        // options one at a time, so each row fails on the next missing one.
        const QStringList send{QStringLiteral("sids-send"), QStringLiteral("--from"),
                               QStringLiteral("-1d"), QStringLiteral("--to-url"),
                               QStringLiteral("http://127.0.0.1:9/")};
        QTest::newRow("no station") << send << "needs the station's callsign";
        QTest::newRow("no position")
            << send + QStringList{QStringLiteral("--station"), QStringLiteral("QZ9GS")}
            << "needs the station's position";
        QTest::newRow("no NORAD ID")
            << send + QStringList{QStringLiteral("--station"), QStringLiteral("QZ9GS"),
                                  QStringLiteral("--position"), QStringLiteral("49.7,8.9")}
            << "needs the spacecraft's NORAD ID";
        QTest::newRow("no server") << QStringList{QStringLiteral("sids-send"),
                                                  QStringLiteral("--from"), QStringLiteral("-1d")}
                                   << "sids-send needs --to-url URL";
        QTest::newRow("not http") << QStringList{QStringLiteral("sids-send"),
                                                 QStringLiteral("--from"),
                                                 QStringLiteral("-1d"),
                                                 QStringLiteral("--to-url"),
                                                 QStringLiteral("ftp://example.org/"),
                                                 QStringLiteral("--station"),
                                                 QStringLiteral("QZ9GS"),
                                                 QStringLiteral("--position"),
                                                 QStringLiteral("49.7,8.9"),
                                                 QStringLiteral("--norad-id"),
                                                 QStringLiteral("1")}
                                  << "is neither http:// nor https://";
        QTest::newRow("bad position")
            << send + QStringList{QStringLiteral("--position"), QStringLiteral("north")}
            << "--position takes LAT,LON";
        QTest::newRow("bad NORAD ID")
            << QStringList{QStringLiteral("serve-sids"), QStringLiteral("--norad-id"),
                           QStringLiteral("-5")}
            << "--norad-id takes a NORAD catalogue number";
        QTest::newRow("bad network")
            << QStringList{QStringLiteral("serve-sids"), QStringLiteral("--allow"),
                           QStringLiteral("10.0.0.0/40")}
            << "--allow: '10.0.0.0/40' is no network";
        QTest::newRow("bad listen")
            << QStringList{QStringLiteral("serve-sids"), QStringLiteral("--listen"),
                           QStringLiteral("localhost")}
            << "--listen:";
    }

    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const auto run =
            archiver(arguments + QStringList{QStringLiteral("--archive"),
                                             m_dir.filePath(QStringLiteral("none.sqlite"))});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(QString::fromUtf8(run.standardError).contains(message),
                 run.standardError.constData());
        // The usage error must come before any archive is opened, or the file would exist now.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.sqlite"))));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSidsCommands)
#include "test_sids_commands.moc"
