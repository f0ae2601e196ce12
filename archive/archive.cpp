// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive.h"

#include "postgres_database.h"
#include "sqlite_database.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vantorel::archive {
namespace {

// Per connection: syncs at commit, a cache that holds the upper levels of the
// frame table's tree, and a log that is cut back after a large import.
constexpr std::string_view SqliteSessionSql = "PRAGMA synchronous = FULL;"
                                              "PRAGMA cache_size = -65536;"
                                              "PRAGMA temp_store = MEMORY;"
                                              "PRAGMA journal_size_limit = 67108864";

bool exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// Makes the folders above path, as mkdir -p would.
bool makeParentFolders(const std::string& path, std::string& error) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot make " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::unique_ptr<Database> openSqlite(const ArchiveLocation& location, Archive::Access access,
                                     Schema::Mode& mode, bool& readOnly, std::string& error) {
    const std::string& path = location.text();
    if (access != Archive::Access::Create && !exists(path)) {
        error = "no archive there yet";
        return nullptr;
    }
    if (access == Archive::Access::Create && location.isDefault() &&
        !makeParentFolders(path, error)) {
        return nullptr;
    }
    const auto sqliteAccess = access == Archive::Access::Create ? SqliteDatabase::Access::Create
                                                                : SqliteDatabase::Access::ReadWrite;
    auto database = SqliteDatabase::open(path, sqliteAccess, error);
    if (!database) {
        return nullptr;
    }
    readOnly = database->isReadOnly();
    if (readOnly && access != Archive::Access::Read) {
        error = "the archive is read-only";
        return nullptr;
    }
    // A write-ahead log needs a shared-memory file beside the archive; in a
    // folder we may not write, with no writer at work (none made the files),
    // the archive can only be read as a file nobody changes.
    if (readOnly && !exists(path + "-shm") &&
        !database->execute("SELECT count(*) FROM sqlite_master")) {
        database = SqliteDatabase::openImmutable(path, error);
        if (!database) {
            return nullptr;
        }
    }
    mode = readOnly                            ? Schema::Mode::ReadOnly
           : access == Archive::Access::Create ? Schema::Mode::Create
                                               : Schema::Mode::ReadWrite;
    return database;
}

} // namespace

Archive::Archive(ArchiveLocation location, std::unique_ptr<Database> database,
                 ArchiveSettings settings, bool readOnly)
    : m_location(std::move(location))
    , m_database(std::move(database))
    , m_settings(settings)
    , m_readOnly(readOnly) {
}

Archive::~Archive() = default;

std::unique_ptr<Archive> Archive::open(const ArchiveLocation& location, Access access,
                                       std::string& error, const ArchiveSettings& newSettings) {
    std::unique_ptr<Database> database;
    Schema::Mode mode = access == Access::Create ? Schema::Mode::Create : Schema::Mode::ReadWrite;
    bool readOnly = false;
    if (location.isPostgres()) {
        database = PostgresDatabase::open(location.text(), error);
    } else {
        database = openSqlite(location, access, mode, readOnly, error);
    }
    if (!database) {
        return nullptr;
    }
    ArchiveSettings settings;
    if (!Schema::prepare(*database, mode, newSettings, settings, error)) {
        return nullptr;
    }
    if (database->backend() == Backend::Sqlite && !database->execute(SqliteSessionSql)) {
        error = database->errorString();
        return nullptr;
    }
    return std::unique_ptr<Archive>(new Archive(location, std::move(database), settings, readOnly));
}

} // namespace vantorel::archive
