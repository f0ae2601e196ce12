// SPDX-License-Identifier: GPL-3.0-or-later
// How an archive is recognised, made and refused, on both backends: made on
// first use with its settings, found again, and left exactly as it was when it
// is missing, of a newer version, something else, or not there at all.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/log_import.h"
#include "archive/postgres_database.h"
#include "archive/sqlite_database.h"
#include "tests/support/archive_backends.h"
#include "tests/support/archive_logs.h"
#include "tests/support/files.h"
#include "tests/support/read_only_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>
#include <sys/stat.h>

using namespace vantorel;
using archive::Archive;
using archive::ArchiveLocation;

namespace {

std::unique_ptr<Archive> openAt(const std::string& location, Archive::Access access,
                                std::string& error, const archive::ArchiveSettings& settings = {}) {
    return Archive::open(*ArchiveLocation::fromText(location), access, error, settings);
}

// What a backend holds that an open must not change: a file's bytes, or the
// archive's tables and settings on the server.
std::string contentsOf(const QString& backend, const std::string& location) {
    if (backend == QLatin1String(testsupport::SqliteBackend)) {
        return testsupport::readFile(QString::fromStdString(location)).toStdString();
    }
    std::string error;
    const auto db = archive::PostgresDatabase::open(location, error);
    if (!db) {
        return "unreachable: " + error;
    }
    std::string contents;
    for (const char* sql :
         {"SELECT table_name FROM information_schema.tables WHERE table_schema = 'vantorel' "
          "ORDER BY 1",
          "SELECT name || '=' || value FROM vantorel.archive_setting ORDER BY 1"}) {
        archive::Statement* rows = db->statement(sql);
        while (rows != nullptr && rows->fetch()) {
            contents += rows->text(0) + ";";
        }
    }
    return contents;
}

} // namespace

class TestArchiveSchema final : public QObject {
    Q_OBJECT

    std::string freshLocation() {
        QFETCH_GLOBAL(QString, backend);
        return testsupport::ArchiveBackends::freshLocation(backend, m_dir);
    }

    bool isSqlite() {
        QFETCH_GLOBAL(QString, backend);
        return backend == QLatin1String(testsupport::SqliteBackend);
    }

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void madeOnFirstUseWithItsSettings() {
        const std::string location = freshLocation();
        archive::ArchiveSettings settings;
        settings.passGapMs = 123'000;
        settings.dedupWindowMs = 45'000;
        settings.sameReceptionMs = 1'500;
        std::string error;
        QVERIFY2(openAt(location, Archive::Access::Create, error, settings), error.c_str());

        // Found again with the settings it was made with, whatever is asked now.
        const auto again = openAt(location, Archive::Access::Read, error, {});
        QVERIFY2(again, error.c_str());
        QCOMPARE(again->settings().passGapMs, std::int64_t{123'000});
        QCOMPARE(again->settings().dedupWindowMs, std::int64_t{45'000});
        QCOMPARE(again->settings().sameReceptionMs, std::int64_t{1'500});
        QVERIFY(!again->isReadOnly());
        archive::ArchiveStatistics statistics;
        QVERIFY(archive::readStatistics(*again, statistics, error));
        QCOMPARE(statistics.frames, std::int64_t{0});
    }

    void anArchiveNotMadeYetIsNotMadeByReading() {
        const std::string location = freshLocation();
        for (const auto access : {Archive::Access::Read, Archive::Access::Write}) {
            std::string error;
            QVERIFY(!openAt(location, access, error));
            QCOMPARE(QString::fromStdString(error), QStringLiteral("no archive there yet"));
        }
        QFETCH_GLOBAL(QString, backend);
        if (isSqlite()) {
            struct stat status {};
            QVERIFY(::stat(location.c_str(), &status) != 0);
        } else {
            QCOMPARE(contentsOf(backend, location), std::string());
        }
    }

    void aNewerVersionIsLeftAlone() {
        QFETCH_GLOBAL(QString, backend);
        const std::string location = freshLocation();
        std::string error;
        {
            const auto made = openAt(location, Archive::Access::Create, error);
            QVERIFY2(made, error.c_str());
            QVERIFY(made->database().execute(
                "UPDATE archive_setting SET value = 99 WHERE name = 'schema_version'"));
        }
        const std::string before = contentsOf(backend, location);
        for (const auto access :
             {Archive::Access::Read, Archive::Access::Write, Archive::Access::Create}) {
            QVERIFY(!openAt(location, access, error));
            QVERIFY2(error.find("newer version") != std::string::npos, error.c_str());
            QVERIFY2(error.find("99") != std::string::npos, error.c_str());
        }
        QCOMPARE(contentsOf(backend, location), before);
    }

    void somethingElseIsLeftAlone() {
        QFETCH_GLOBAL(QString, backend);
        const std::string location = freshLocation();
        if (isSqlite()) {
            std::string error;
            auto other = archive::SqliteDatabase::open(
                location, archive::SqliteDatabase::Access::Create, error);
            QVERIFY(other);
            QVERIFY(other->execute("CREATE TABLE logbook (call TEXT); "
                                   "INSERT INTO logbook VALUES ('QZ9GS')"));
        } else {
            QVERIFY(testsupport::ArchiveBackends::administer(
                "CREATE SCHEMA vantorel; CREATE TABLE vantorel.logbook (call text)",
                testsupport::ArchiveBackends::databaseName()));
        }
        const std::string before = contentsOf(backend, location);
        QVERIFY(!before.empty());
        for (const auto access :
             {Archive::Access::Read, Archive::Access::Write, Archive::Access::Create}) {
            std::string error;
            QVERIFY(!openAt(location, access, error));
            QCOMPARE(QString::fromStdString(error), QStringLiteral("not a Vantorel archive"));
        }
        QCOMPARE(contentsOf(backend, location), before);
    }

    void unusableLocationsAreToldApart() {
        std::vector<std::string> locations;
        std::vector<std::string> words;
        if (isSqlite()) {
            const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
            QVERIFY(testsupport::writeFile(text, "a file of notes, not a database\n"));
            locations = {text.toStdString(), m_dir.path().toStdString()};
            words = {"not a database", "unable to open"};
        } else {
            // A database that is not there, and a port nobody listens on,
            // each given with a password that must not be shown.
            const std::string server = testsupport::ArchiveBackends::postgresUri("postgres");
            const std::size_t slash = server.rfind('/');
            locations = {server.substr(0, slash + 1) + "no_such_database",
                         "postgresql://vantorel:s3cret@127.0.0.1:1/postgres?connect_timeout=5"};
            words = {"no_such_database", "127.0.0.1"};
        }
        for (std::size_t i = 0; i < locations.size(); ++i) {
            const QByteArray before =
                isSqlite() ? testsupport::readFile(QString::fromStdString(locations[i]))
                           : QByteArray();
            for (const auto access : {Archive::Access::Read, Archive::Access::Create}) {
                std::string error;
                QVERIFY(!openAt(locations[i], access, error));
                QVERIFY2(error.find(words[i]) != std::string::npos, error.c_str());
                QVERIFY2(error.find("s3cret") == std::string::npos, error.c_str());
            }
            if (isSqlite()) {
                QCOMPARE(testsupport::readFile(QString::fromStdString(locations[i])), before);
            }
        }
    }

    void aReadOnlyArchiveIsReadAndNeverWritten() {
        QFETCH_GLOBAL(QString, backend);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        std::string location = isSqlite()
                                   ? testsupport::ArchiveBackends::freshLocation(backend, folder)
                                   : freshLocation();
        std::string error;
        {
            auto made = openAt(location, Archive::Access::Create, error);
            QVERIFY2(made, error.c_str());
            archive::LogImport import(*made, "QZ9GS");
            const std::string log = testsupport::archiveTestLog(
                testsupport::framesEvery(0, 5, testsupport::ArchiveTestStart, 1));
            QVERIFY(import.importBytes(testsupport::bytesOf(log), "pass.kss").ok);
        }
        std::optional<testsupport::ReadOnlyFiles> readOnly;
        if (isSqlite()) {
            QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
            readOnly.emplace(folder.path());
        } else {
            // A role that may read the archive and nothing else.
            QVERIFY(testsupport::ArchiveBackends::administer(
                "DROP ROLE IF EXISTS archive_reader; "
                "CREATE ROLE archive_reader LOGIN PASSWORD 'reader-password'; "
                "GRANT USAGE ON SCHEMA vantorel TO archive_reader; "
                "GRANT SELECT ON ALL TABLES IN SCHEMA vantorel TO archive_reader",
                testsupport::ArchiveBackends::databaseName()));
            qputenv("PGPASSWORD", "reader-password");
            location.replace(location.find("://vantorel@"), 12, "://archive_reader@");
        }
        const std::string before = isSqlite() ? std::string() : contentsOf(backend, location);

        const auto reading = openAt(location, Archive::Access::Read, error);
        QVERIFY2(reading, error.c_str());
        archive::ArchiveStatistics statistics;
        QVERIFY2(archive::readStatistics(*reading, statistics, error), error.c_str());
        QCOMPARE(statistics.frames, std::int64_t{5});
        QCOMPARE(reading->isReadOnly(), isSqlite());

        if (isSqlite()) {
            QVERIFY(!openAt(location, Archive::Access::Create, error));
            QCOMPARE(QString::fromStdString(error), QStringLiteral("the archive is read-only"));
        } else {
            // The server tells what the role may not do, and nothing is written.
            auto writing = openAt(location, Archive::Access::Create, error);
            QVERIFY2(writing, error.c_str());
            archive::LogImport import(*writing, "QZ9GS");
            const std::string log = testsupport::archiveTestLog(
                testsupport::framesEvery(100, 5, testsupport::ArchiveTestStart, 1));
            const auto result = import.importBytes(testsupport::bytesOf(log), "more.kss");
            QVERIFY(!result.ok);
            QVERIFY2(result.errorString.find("permission denied") != std::string::npos,
                     result.errorString.c_str());
            QCOMPARE(contentsOf(backend, location), before);
            qunsetenv("PGPASSWORD");
        }
        QVERIFY(archive::readStatistics(*reading, statistics, error));
        QCOMPARE(statistics.frames, std::int64_t{5});
    }

    void locationsWithQuotesAndOtherBytes() {
        std::string location;
        if (isSqlite()) {
            location = m_dir.filePath(QStringLiteral("it's; \"the\" archive")).toStdString() +
                       " Z\xC3\xBCrich \xE4.sqlite";
        } else {
            const std::string name = "it's; \"the\" archive Z\xC3\xBCrich";
            const std::string quoted = "\"it's; \"\"the\"\" archive Z\xC3\xBCrich\"";
            QVERIFY(testsupport::ArchiveBackends::administer("DROP DATABASE IF EXISTS " + quoted));
            QVERIFY(testsupport::ArchiveBackends::administer("CREATE DATABASE " + quoted));
            const QByteArray encoded =
                QUrl::toPercentEncoding(QString::fromUtf8(QByteArray::fromStdString(name)));
            location = testsupport::ArchiveBackends::postgresUri(encoded.toStdString());
        }
        std::string error;
        {
            auto made = openAt(location, Archive::Access::Create, error);
            QVERIFY2(made, error.c_str());
            archive::LogImport import(*made, "QZ9GS");
            const std::string log = testsupport::archiveTestLog(
                testsupport::framesEvery(0, 3, testsupport::ArchiveTestStart, 1));
            QVERIFY(import.importBytes(testsupport::bytesOf(log), "pass.kss").ok);
        }
        const auto again = openAt(location, Archive::Access::Read, error);
        QVERIFY2(again, error.c_str());
        archive::ArchiveStatistics statistics;
        QVERIFY(archive::readStatistics(*again, statistics, error));
        QCOMPARE(statistics.frames, std::int64_t{3});
        struct stat status {};
        QCOMPARE(::stat(location.c_str(), &status) == 0, isSqlite());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestArchiveSchema)
#include "test_archive_schema.moc"
