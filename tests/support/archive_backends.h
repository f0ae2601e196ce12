// SPDX-License-Identifier: GPL-3.0-or-later
// Fresh, empty archives on both backends, so every archive test runs the same
// cases against a SQLite file and a PostgreSQL server.
//
// The server is the throwaway cluster that CTest starts for the archive tests
// (tests/archive/postgres_cluster); VANTOREL_TEST_POSTGRES names its state
// folder, with the server's URI and a password file. Each test program works
// in a database of its own, and each case in an emptied one.
#pragma once

#include "archive/archive.h"
#include "archive/archive_location.h"
#include "archive/postgres_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

namespace vantorel::testsupport {

inline const char* const SqliteBackend = "sqlite";
inline const char* const PostgresBackend = "postgres";

// For initTestCase_data(): every case runs once on each backend.
inline void addArchiveBackendRows() {
    QTest::addColumn<QString>("backend");
    QTest::newRow(SqliteBackend) << QString::fromLatin1(SqliteBackend);
    QTest::newRow(PostgresBackend) << QString::fromLatin1(PostgresBackend);
}

class ArchiveBackends final {
public:
    // The server's URI for a database (the test program's own when empty);
    // empty when the test runs without the cluster.
    static std::string postgresUri(const std::string& database = {}) {
        const std::string base = serverUri();
        if (base.empty()) {
            return {};
        }
        const std::string server = base.substr(0, base.rfind('/') + 1);
        return server + (database.empty() ? databaseName() : database);
    }

    // A location that holds no archive yet: a new file in folder, or the test
    // program's database with the archive's schema dropped. Empty on failure
    // (with a QTest failure message given).
    static std::string freshLocation(const QString& backend, const QTemporaryDir& folder) {
        if (backend == QLatin1String(SqliteBackend)) {
            static int number = 0;
            return QDir(folder.path())
                .filePath(QStringLiteral("archive-%1.sqlite").arg(++number))
                .toStdString();
        }
        if (!ensureDatabase()) {
            return {};
        }
        std::string error;
        const auto admin = archive::PostgresDatabase::open(postgresUri(), error);
        if (!admin) {
            qWarning("cannot reach the test server: %s", error.c_str());
            return {};
        }
        if (!admin->execute("DROP SCHEMA IF EXISTS vantorel CASCADE")) {
            qWarning("cannot empty the test database: %s", admin->errorString().c_str());
            return {};
        }
        return postgresUri();
    }

    // A second location that holds no archive yet, apart from freshLocation's,
    // for a case that needs two archives at once: a new file in folder, or a
    // second database of the test program's, made anew.
    static std::string secondFreshLocation(const QString& backend, const QTemporaryDir& folder) {
        if (backend == QLatin1String(SqliteBackend)) {
            return freshLocation(backend, folder);
        }
        if (!ensureDatabase()) {
            return {};
        }
        const std::string name = databaseName() + "-second";
        if (!administer("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)") ||
            !administer("CREATE DATABASE \"" + name + "\"")) {
            return {};
        }
        return postgresUri(name);
    }

    // A new, empty archive at a fresh location, opened for writing; nullptr
    // (with a warning) when it cannot be made.
    static std::unique_ptr<archive::Archive> freshArchive(const QString& backend,
                                                          const QTemporaryDir& folder) {
        const std::string location = freshLocation(backend, folder);
        if (location.empty()) {
            return nullptr;
        }
        std::string error;
        auto opened = archive::Archive::open(*archive::ArchiveLocation::fromText(location),
                                             archive::Archive::Access::Create, error);
        if (!opened) {
            qWarning("cannot make an archive: %s", error.c_str());
        }
        return opened;
    }

    // Runs SQL as the server's administrator in database (the test
    // program's when empty).
    static bool administer(const std::string& sql, const std::string& database = {}) {
        std::string error;
        const auto admin = archive::PostgresDatabase::open(
            postgresUri(database.empty() ? std::string("postgres") : database), error);
        if (!admin) {
            qWarning("cannot reach the test server: %s", error.c_str());
            return false;
        }
        if (!admin->execute(sql)) {
            qWarning("%s: %s", sql.c_str(), admin->errorString().c_str());
            return false;
        }
        return true;
    }

    static std::string databaseName() {
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    }

private:
    static std::string serverUri() {
        static const std::string uri = [] {
            const QByteArray state = qgetenv("VANTOREL_TEST_POSTGRES");
            if (state.isEmpty()) {
                return std::string();
            }
            const QString folder = QString::fromLocal8Bit(state);
            qputenv("PGPASSFILE", QFile::encodeName(folder + QStringLiteral("/pgpass")));
            QFile file(folder + QStringLiteral("/uri"));
            if (!file.open(QIODevice::ReadOnly)) {
                return std::string();
            }
            return file.readAll().trimmed().toStdString();
        }();
        return uri;
    }

    static bool ensureDatabase() {
        static const bool made = [] {
            if (serverUri().empty()) {
                qWarning("VANTOREL_TEST_POSTGRES names no running test server");
                return false;
            }
            const std::string name = databaseName();
            return administer("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)") &&
                   administer("CREATE DATABASE \"" + name + "\"");
        }();
        return made;
    }
};

} // namespace vantorel::testsupport
