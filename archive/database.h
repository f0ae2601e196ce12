// SPDX-License-Identifier: GPL-3.0-or-later
// One connection to the database that holds an archive, SQLite or PostgreSQL,
// through the few operations the archive needs: prepared statements with bound
// values, transactions, and the engine's bulk path for many rows.
//
// SQL text is always a constant of the program, never built from anything a
// file, a name or a location holds; every value goes in as a bound parameter.
// Statements are written with "?" placeholders, which the PostgreSQL side
// numbers ($1, $2, ...) when it prepares them. A connection is used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vantorel::archive {

enum class Backend { Sqlite, Postgres };

// A prepared statement. Bind values (numbered from 1), then fetch() its rows
// one by one, or run() one that gives none; both start from the top after the
// statement is handed out again by Database::statement.
class Statement {
public:
    virtual ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&&) = delete;
    Statement& operator=(Statement&&) = delete;

    virtual void bindInteger(int index, std::int64_t value) = 0;
    virtual void bindDouble(int index, double value) = 0;
    virtual void bindBytes(int index, std::span<const std::uint8_t> value) = 0;
    virtual void bindText(int index, std::string_view value) = 0;
    virtual void bindNull(int index) = 0;
    void bindBytes(int index, std::string_view value) {
        bindBytes(index, {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
    }

    // Runs the statement the first time and steps to its next row: true while
    // there is one, false at the end or on a failure (failed() tells them apart;
    // the database's errorString() says why).
    virtual bool fetch() = 0;
    // Runs a statement to its end; false on a failure.
    bool run() {
        while (fetch()) {
        }
        return !failed();
    }
    virtual bool failed() const = 0;

    // Columns of the current row, numbered from 0. A NULL reads as 0 or empty.
    virtual bool isNull(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual std::span<const std::uint8_t> bytes(int column) const = 0;
    std::string text(int column) const {
        const auto value = bytes(column);
        return {reinterpret_cast<const char*>(value.data()), value.size()};
    }

protected:
    Statement() = default;
};

// How one column of a bulk insert is stored. The PostgreSQL side sends
// integers in exactly the width of the column's type.
enum class ColumnType { SmallInt, Integer, BigInt, Double, Bytes };

struct BulkColumn {
    std::string_view name;
    ColumnType type;
};

// A table and the columns a bulk insert fills, in order.
struct BulkTable {
    std::string_view name;
    std::span<const BulkColumn> columns;
};

// Many rows into one table by the engine's bulk path: a prepared INSERT in the
// open transaction for SQLite, COPY in binary form for PostgreSQL. Add exactly
// one value per column in order, then endRow(); finish() after the last row.
// Nothing may use the connection between the first row and finish().
class BulkInsert {
public:
    virtual ~BulkInsert() = default;
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;
    BulkInsert(BulkInsert&&) = delete;
    BulkInsert& operator=(BulkInsert&&) = delete;

    virtual void addInteger(std::int64_t value) = 0;
    virtual void addDouble(double value) = 0;
    virtual void addBytes(std::span<const std::uint8_t> value) = 0;
    virtual void addNull() = 0;
    // False once a row could not be written; the rest is then ignored and
    // finish() is false too.
    virtual bool endRow() = 0;
    virtual bool finish() = 0;

protected:
    BulkInsert() = default;
};

class Database {
public:
    virtual ~Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&&) = delete;
    Database& operator=(Database&&) = delete;

    virtual Backend backend() const = 0;

    // The statement for sql, prepared once per connection and handed out
    // ready for new values. nullptr when it cannot be prepared (errorString()).
    // It stays valid as long as the connection; a statement still being read
    // must not be asked for again until its rows are done.
    virtual Statement* statement(std::string_view sql) = 0;
    // Runs SQL without values (schema scripts of several statements, BEGIN,
    // COMMIT); false with errorString() on a failure.
    virtual bool execute(std::string_view sql) = 0;
    virtual std::unique_ptr<BulkInsert> bulkInsert(const BulkTable& table) = 0;

    // A write transaction: SQLite takes the file's write lock at once, so a
    // second writer waits at the start instead of failing half way;
    // PostgreSQL takes the archive's advisory lock, so writers of one archive
    // take turns and each sees what the one before it committed.
    virtual bool beginWrite() = 0;
    // A read transaction: every query in it sees the same state.
    virtual bool beginRead() = 0;
    virtual bool commit() = 0;
    // Never fails in a way that matters: whatever was begun is undone.
    virtual void rollback() = 0;

    // Connects again when the connection to a server was lost; true when it
    // stands (a file never loses it). Statements prepared before are gone.
    virtual bool ensureConnected() { return true; }

    // Bytes the archive takes on disk, indexes and journals included; -1 when
    // the engine cannot tell.
    virtual std::int64_t sizeOnDisk() = 0;

    // Why the latest call failed, in the engine's words.
    const std::string& errorString() const { return m_errorString; }

protected:
    Database() = default;
    void setErrorString(std::string text) { m_errorString = std::move(text); }

private:
    std::string m_errorString;
};

// "(?, ?), (?, ?), (?, ?)" for rows of columns: the VALUES of a statement that
// writes many rows in one round trip (both backends take the same text).
inline std::string placeholderRows(std::size_t rows, std::size_t columns) {
    std::string row = "(";
    for (std::size_t column = 0; column < columns; ++column) {
        row += column == 0 ? "?" : ", ?";
    }
    row += ')';
    std::string text;
    for (std::size_t i = 0; i < rows; ++i) {
        text += i == 0 ? row : ", " + row;
    }
    return text;
}

} // namespace vantorel::archive
