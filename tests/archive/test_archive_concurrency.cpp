// SPDX-License-Identifier: GPL-3.0-or-later
// The archive while vantorel-archive writes to it, on both backends: a
// reader (as the window will be) reads all along and is never refused, and an
// import killed half way leaves nothing of its file, so the next run imports
// it whole, once.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/pass_list.h"
#include "archive/trend_query.h"
#include "tests/support/archive_backends.h"
#include "tests/support/archive_logs.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <limits>

using namespace vantorel;
using archive::Archive;
using archive::ArchiveLocation;

namespace {

// Enough frames that an import takes a good part of a second, and few enough
// that the test server's files (at most 16 MB each) take it, and what a killed
// import of it left behind, twice over.
constexpr int BigLogFrames = 30000;

archive::TimeRange everything() {
    return {0, std::numeric_limits<std::int64_t>::max() / 2};
}

} // namespace

class TestArchiveConcurrency final : public QObject {
    Q_OBJECT

    // Starts vantorel-archive importing log into the case's archive.
    void startImport(QProcess& process, const QString& log) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSFILE"),
                           QString::fromLocal8Bit(qgetenv("PGPASSFILE")));
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(VANTOREL_ARCHIVE_PATH));
        process.setArguments({QStringLiteral("import"), QStringLiteral("--station"),
                              QStringLiteral("QZ9GS"), QStringLiteral("--archive"),
                              QString::fromStdString(m_location), log});
        process.start();
    }

    std::unique_ptr<Archive> openArchive(Archive::Access access, std::string& error) {
        return Archive::open(*ArchiveLocation::fromText(m_location), access, error);
    }

    archive::ArchiveStatistics statistics() {
        std::string error;
        archive::ArchiveStatistics result;
        const auto opened = openArchive(Archive::Access::Read, error);
        if (!opened || !archive::readStatistics(*opened, result, error)) {
            qWarning("statistics: %s", error.c_str());
            result.frames = -1;
        }
        return result;
    }

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }

    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_bigLog = m_dir.filePath(QStringLiteral("big.kss"));
        QVERIFY(testsupport::writeFile(
            m_bigLog, testsupport::archiveTestLog(testsupport::framesEvery(
                          1000, BigLogFrames, testsupport::ArchiveTestStart + 86400, 2))));
        m_smallLog = m_dir.filePath(QStringLiteral("small.kss"));
        QVERIFY(
            testsupport::writeFile(m_smallLog, testsupport::archiveTestLog(testsupport::framesEvery(
                                                   0, 20, testsupport::ArchiveTestStart, 2))));
    }

    void init() {
        QFETCH_GLOBAL(QString, backend);
        m_location = testsupport::ArchiveBackends::freshLocation(backend, m_dir);
        QVERIFY(!m_location.empty());
        QProcess first;
        startImport(first, m_smallLog);
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
    }

    void aReaderIsNeverRefusedWhileAnImportRuns() {
        QProcess writer;
        startImport(writer, m_bigLog);
        QVERIFY(writer.waitForStarted());
        int reads = 0;
        int readsWhileWriting = 0;
        std::vector<std::string> failures;
        // As the window would: open, then ask for passes, a trend and the
        // counts, again and again, until the import is done.
        std::string error;
        const auto reader = openArchive(Archive::Access::Read, error);
        QVERIFY2(reader, error.c_str());
        while (writer.state() != QProcess::NotRunning || reads == 0) {
            const bool writing = writer.state() != QProcess::NotRunning;
            std::vector<archive::PassInfo> passes;
            archive::TrendQuery trend(*reader);
            std::vector<archive::TrendBucket> buckets;
            archive::ArchiveStatistics counts;
            if (!archive::PassList::read(*reader, everything(), std::nullopt, passes, error)) {
                failures.push_back("passes: " + error);
            }
            if (!trend.read(6, everything(), 1000, buckets)) {
                failures.push_back("trend: " + trend.errorString());
            }
            if (!archive::readStatistics(*reader, counts, error)) {
                failures.push_back("statistics: " + error);
            }
            // A fresh reader too, as a window opened meanwhile would be.
            if (!openArchive(Archive::Access::Read, error)) {
                failures.push_back("open: " + error);
            }
            ++reads;
            readsWhileWriting += writing ? 1 : 0;
            writer.waitForFinished(20);
        }
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        const QByteArray writerErrors = writer.readAllStandardError();
        QVERIFY2(writerErrors.isEmpty(), writerErrors.constData());
        QCOMPARE(writer.exitCode(), 0);
        QVERIFY2(failures.empty(), failures.empty() ? "" : failures.front().c_str());
        QVERIFY2(readsWhileWriting >= 3, qPrintable(QString::number(readsWhileWriting)));
        QCOMPARE(statistics().frames, std::int64_t{20 + BigLogFrames});
    }

    void anImportKilledHalfWayLeavesNothingAndRunsAgain() {
        const std::int64_t before = statistics().frames;
        QCOMPARE(before, std::int64_t{20});
        // How long a whole import takes here, in a scratch archive of its own.
        QFETCH_GLOBAL(QString, backend);
        const std::string location = m_location;
        QTemporaryDir scratchDir;
        m_location = testsupport::ArchiveBackends::secondFreshLocation(backend, scratchDir);
        QElapsedTimer timer;
        timer.start();
        QProcess scratch;
        startImport(scratch, m_bigLog);
        QVERIFY(scratch.waitForFinished(120000));
        const qint64 whole = timer.elapsed();
        m_location = location;

        QProcess killed;
        startImport(killed, m_bigLog);
        QVERIFY(killed.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(whole / 3));
        killed.kill();
        QVERIFY(killed.waitForFinished(60000));
        // A loaded machine can run the import faster than the scratch run
        // did; then it completed before the kill, and what follows must hold
        // all the same.
        if (killed.exitStatus() != QProcess::CrashExit) {
            QCOMPARE(killed.exitCode(), 0);
            qWarning("the import ended before it was killed; nothing was cut short this time");
        }

        // Nothing half imported: the file is there whole or not at all.
        const std::int64_t afterKill = statistics().frames;
        QVERIFY2(afterKill == before || afterKill == before + BigLogFrames,
                 qPrintable(QString::number(afterKill)));

        QProcess again;
        startImport(again, m_bigLog);
        QVERIFY(again.waitForFinished(120000));
        const QByteArray againErrors = again.readAllStandardError();
        QVERIFY2(againErrors.isEmpty(), againErrors.constData());
        QCOMPARE(again.exitCode(), 0);
        const archive::ArchiveStatistics after = statistics();
        QCOMPARE(after.frames, before + BigLogFrames);
        QCOMPARE(after.receptions, before + BigLogFrames);
        if (backend == QLatin1String(testsupport::SqliteBackend)) {
            std::string error;
            const auto opened = openArchive(Archive::Access::Read, error);
            QVERIFY(opened);
            archive::Statement* check = opened->database().statement("PRAGMA integrity_check");
            QVERIFY(check != nullptr && check->fetch());
            QCOMPARE(check->text(0), std::string("ok"));
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_bigLog;
    QString m_smallLog;
    std::string m_location;
};

QTEST_GUILESS_MAIN(TestArchiveConcurrency)
#include "test_archive_concurrency.moc"
