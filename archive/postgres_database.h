// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's database on a PostgreSQL server (15 or later), through libpq.
//
// The archive's tables live in a schema of their own, "vantorel", so that the
// database may hold other things too; every session sets its search path to
// it. Values and results travel in PostgreSQL's binary forms, and many rows go
// in with COPY in binary form. Writers of one archive take turns through an
// advisory lock held for their transaction; readers never wait.
//
// The password comes from wherever libpq finds it (~/.pgpass, PGPASSWORD, a
// service file) or from the location itself; it never appears in a message.
#pragma once

#include "database.h"

#include <map>
#include <memory>
#include <string>

struct pg_conn;
struct pg_result;

namespace vantorel::archive {

class PostgresDatabase final : public Database {
public:
    static constexpr int MinimumServerVersion = 150000;

    ~PostgresDatabase() override;

    // Connects with conninfo (a URI). nullptr with error set when the server
    // cannot be reached, refuses us, or is older than PostgreSQL 15.
    static std::unique_ptr<PostgresDatabase> open(const std::string& conninfo, std::string& error);

    Backend backend() const override { return Backend::Postgres; }
    Statement* statement(std::string_view sql) override;
    bool execute(std::string_view sql) override;
    std::unique_ptr<BulkInsert> bulkInsert(const BulkTable& table) override;
    bool beginWrite() override;
    bool beginRead() override;
    bool commit() override;
    void rollback() override;
    std::int64_t sizeOnDisk() override;
    bool ensureConnected() override;

    // Takes libpq's latest message about the connection as errorString().
    void takeConnectionError();
    // Takes a failed result's message as errorString().
    void takeResultError(const pg_result* result);
    pg_conn* handle() const { return m_handle; }
    // A name for the next prepared statement of this session.
    std::string nextStatementName();

private:
    explicit PostgresDatabase(pg_conn* handle);

    pg_conn* m_handle;
    int m_statementNumber = 0;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> m_statements;
};

} // namespace vantorel::archive
