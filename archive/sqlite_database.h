// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's database as a SQLite file.
//
// The file is kept in write-ahead-log mode, so one writer and any number of
// readers (a window drawing a trend while a decoder archives a pass) never
// wait for each other; only two writers take turns, the second waiting up to
// the busy timeout. Commits are synced (synchronous=FULL): a file reported as
// archived stays archived through a power cut. After a large commit the log is
// copied back into the file and cut down to a bounded size.
#pragma once

#include "database.h"

#include <map>
#include <memory>
#include <string>

struct sqlite3;

namespace vantorel::archive {

class SqliteDatabase final : public Database {
public:
    enum class Access { ReadOnly, ReadWrite, Create };

    ~SqliteDatabase() override;

    // Opens the file at path. ReadOnly and ReadWrite need it to exist; Create
    // makes an empty file when there is none. A file the system only lets us
    // read opens read-only even when ReadWrite was asked for (isReadOnly()).
    // nullptr with error set when it cannot be opened at all.
    static std::unique_ptr<SqliteDatabase> open(const std::string& path, Access access,
                                                std::string& error);
    // Opens the file for reading alone, as one that nobody changes while it
    // is open: the way to read an archive in a folder we may not write, whose
    // log SQLite could otherwise not set up.
    static std::unique_ptr<SqliteDatabase> openImmutable(const std::string& path,
                                                         std::string& error);

    Backend backend() const override { return Backend::Sqlite; }
    Statement* statement(std::string_view sql) override;
    bool execute(std::string_view sql) override;
    std::unique_ptr<BulkInsert> bulkInsert(const BulkTable& table) override;
    bool beginWrite() override;
    bool beginRead() override;
    bool commit() override;
    void rollback() override;
    std::int64_t sizeOnDisk() override;

    bool isReadOnly() const;
    const std::string& path() const { return m_path; }
    // Takes the engine's latest message as errorString(); for the statements.
    void takeEngineError();

private:
    SqliteDatabase(sqlite3* handle, std::string path);

    sqlite3* m_handle;
    std::string m_path;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> m_statements;
};

} // namespace vantorel::archive
