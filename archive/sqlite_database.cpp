// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite_database.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace vantorel::archive {
namespace {

// Long enough for another program's import of a large file to commit.
constexpr int BusyTimeoutMs = 120000;

class SqliteStatement final : public Statement {
public:
    SqliteStatement(SqliteDatabase& database, sqlite3_stmt* handle)
        : m_database(database)
        , m_handle(handle) {}
    ~SqliteStatement() override { sqlite3_finalize(m_handle); }

    // Ready for new values and a new run.
    void restart() {
        rewind();
        sqlite3_clear_bindings(m_handle);
    }
    // Ready for a new run whose values will all be bound anew.
    void rewind() {
        sqlite3_reset(m_handle);
        m_failed = false;
        m_done = false;
    }
    // For values that stay put until the statement has run: no copy.
    void bindBytesInPlace(int index, std::span<const std::uint8_t> value) {
        sqlite3_bind_blob64(m_handle, index,
                            value.empty() ? "" : static_cast<const void*>(value.data()),
                            value.size(), SQLITE_STATIC);
    }

    void bindInteger(int index, std::int64_t value) override {
        sqlite3_bind_int64(m_handle, index, value);
    }
    void bindDouble(int index, double value) override {
        sqlite3_bind_double(m_handle, index, value);
    }
    void bindBytes(int index, std::span<const std::uint8_t> value) override {
        // A zero-length blob, not NULL: a value of no bytes is still a value.
        sqlite3_bind_blob64(m_handle, index,
                            value.empty() ? "" : static_cast<const void*>(value.data()),
                            value.size(), SQLITE_TRANSIENT);
    }
    void bindText(int index, std::string_view value) override {
        sqlite3_bind_text64(m_handle, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    }
    void bindNull(int index) override { sqlite3_bind_null(m_handle, index); }

    bool fetch() override {
        if (m_done || m_failed) {
            return false;
        }
        const int result = sqlite3_step(m_handle);
        if (result == SQLITE_ROW) {
            return true;
        }
        m_done = true;
        if (result != SQLITE_DONE) {
            m_failed = true;
            m_database.takeEngineError();
            // The error stays with the statement until it is reset.
            sqlite3_reset(m_handle);
        }
        return false;
    }
    bool failed() const override { return m_failed; }

    bool isNull(int column) const override {
        return sqlite3_column_type(m_handle, column) == SQLITE_NULL;
    }
    std::int64_t integer(int column) const override {
        return sqlite3_column_int64(m_handle, column);
    }
    double real(int column) const override { return sqlite3_column_double(m_handle, column); }
    std::span<const std::uint8_t> bytes(int column) const override {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_handle, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_handle, column));
        return {data, data == nullptr ? 0 : size};
    }

private:
    SqliteDatabase& m_database;
    sqlite3_stmt* m_handle;
    bool m_failed = false;
    bool m_done = false;
};

// Rows are gathered and written many to an INSERT: each statement run costs
// a cursor opened and a seek from the root, which one row per run pays in
// full (most of an import's time went there). A full batch goes through one
// statement of many rows with every column, its NULLs left unbound; the rows
// left at finish() go one at a time through INSERTs that name only the columns
// the row has values for, one statement per such set of columns.
class SqliteBulkInsert final : public BulkInsert {
public:
    SqliteBulkInsert(SqliteDatabase& database, sqlite3* handle, const BulkTable& table)
        : m_database(database)
        , m_table(table) {
        // Within the engine's bound on values per statement, and no more
        // rows than help: beyond a few dozen the run's own cost is noise.
        const auto columns = static_cast<int>(std::max<std::size_t>(table.columns.size(), 1));
        const int values = sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
        m_batchRows = static_cast<std::size_t>(std::clamp(values / columns, 1, MaxBatchRows));
        m_values.reserve(table.columns.size() * m_batchRows);
    }

    void addInteger(std::int64_t value) override {
        m_values.push_back({static_cast<std::uint64_t>(value), 0, Kind::Integer});
    }
    void addDouble(double value) override {
        m_values.push_back({std::bit_cast<std::uint64_t>(value), 0, Kind::Double});
    }
    // Copied: the caller may reuse its buffer for the next row.
    void addBytes(std::span<const std::uint8_t> value) override {
        m_values.push_back({m_bytes.size(), value.size(), Kind::Bytes});
        m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    }
    void addNull() override { m_values.push_back({0, 0, Kind::Null}); }

    bool endRow() override {
        const std::size_t columns = m_table.columns.size();
        if (m_failed || m_values.size() != (m_rows + 1) * columns) {
            return fail();
        }
        ++m_rows;
        if (m_rows < m_batchRows) {
            return true;
        }
        return m_batchRows > 1 ? writeBatch() : writeSingles();
    }

    bool finish() override { return writeSingles(); }

private:
    static constexpr int MaxBatchRows = 64;
    enum class Kind { Integer, Double, Bytes, Null };
    // An integer's or a double's bits, or where its bytes begin in m_bytes.
    struct Value {
        std::uint64_t bits;
        std::size_t size;
        Kind kind;
    };

    bool writeBatch() {
        SqliteStatement* insert = batchStatement();
        if (insert == nullptr) {
            return fail();
        }
        bindRow(*insert, 0, m_values.size(), true);
        const bool ok = insert->run();
        // Its NULLs are left unbound in the next batch too.
        insert->restart();
        clear();
        return ok || fail();
    }

    bool writeSingles() {
        const std::size_t columns = m_table.columns.size();
        for (std::size_t row = 0; !m_failed && row < m_rows; ++row) {
            std::uint64_t present = 0;
            for (std::size_t i = 0; i < columns; ++i) {
                if (m_values[row * columns + i].kind != Kind::Null) {
                    present |= std::uint64_t{1} << i;
                }
            }
            SqliteStatement* insert = statementFor(present);
            if (insert == nullptr) {
                return fail();
            }
            bindRow(*insert, row * columns, columns, false);
            m_failed = !insert->run();
            // Every value of the next row with these columns is bound anew.
            insert->rewind();
        }
        clear();
        return !m_failed;
    }

    bool fail() {
        m_failed = true;
        clear();
        return false;
    }
    void clear() {
        m_values.clear();
        m_bytes.clear();
        m_rows = 0;
    }

    // Binds count values from first on: by place when every column has its
    // parameter, otherwise only the values that are not NULL, in order.
    void bindRow(SqliteStatement& insert, std::size_t first, std::size_t count, bool byPlace) {
        int index = 0;
        for (std::size_t i = first; i < first + count; ++i) {
            const Value& value = m_values[i];
            if (value.kind != Kind::Null || byPlace) {
                ++index;
            }
            switch (value.kind) {
            case Kind::Integer:
                insert.bindInteger(index, static_cast<std::int64_t>(value.bits));
                break;
            case Kind::Double:
                insert.bindDouble(index, std::bit_cast<double>(value.bits));
                break;
            case Kind::Bytes:
                insert.bindBytesInPlace(index, {m_bytes.data() + value.bits, value.size});
                break;
            case Kind::Null:
                break;
            }
        }
    }

    // "INSERT INTO table (the named columns) VALUES " and one row's "(?, ...)".
    std::string insertHead(std::uint64_t present, std::string& row) const {
        std::string sql = "INSERT INTO ";
        sql += m_table.name;
        sql += " (";
        row.assign(1, '(');
        for (std::size_t i = 0; i < m_table.columns.size(); ++i) {
            if ((present >> i & 1) == 0) {
                continue;
            }
            if (row.size() > 1) {
                sql += ", ";
                row += ", ";
            }
            sql += m_table.columns[i].name;
            row += '?';
        }
        sql += ") VALUES ";
        row += ')';
        return sql;
    }

    SqliteStatement* batchStatement() {
        if (m_batch == nullptr) {
            // Built from the program's own table description only.
            std::string row;
            std::string sql = insertHead(~std::uint64_t{0}, row);
            for (std::size_t i = 0; i < m_batchRows; ++i) {
                sql += i == 0 ? "" : ", ";
                sql += row;
            }
            m_batch = static_cast<SqliteStatement*>(m_database.statement(sql));
        }
        return m_batch;
    }

    SqliteStatement* statementFor(std::uint64_t present) {
        for (const auto& [columns, statement] : m_statements) {
            if (columns == present) {
                return statement;
            }
        }
        std::string row;
        const std::string sql = insertHead(present, row) + row;
        auto* statement = static_cast<SqliteStatement*>(m_database.statement(sql));
        if (statement != nullptr) {
            m_statements.emplace_back(present, statement);
        }
        return statement;
    }

    SqliteDatabase& m_database;
    BulkTable m_table;
    std::size_t m_batchRows = 1;
    // The rows not written yet, their values one after the other.
    std::vector<Value> m_values;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_rows = 0;
    SqliteStatement* m_batch = nullptr;
    // By the columns they fill; a table's rows come in a few such sets.
    std::vector<std::pair<std::uint64_t, SqliteStatement*>> m_statements;
    bool m_failed = false;
};

} // namespace

SqliteDatabase::SqliteDatabase(sqlite3* handle, std::string path)
    : m_handle(handle)
    , m_path(std::move(path)) {
}

SqliteDatabase::~SqliteDatabase() {
    m_statements.clear();
    sqlite3_close_v2(m_handle);
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::string& path, Access access,
                                                     std::string& error) {
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    flags |= access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (access == Access::Create) {
        flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (result != SQLITE_OK) {
        error = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(result);
        sqlite3_close_v2(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, BusyTimeoutMs);
    sqlite3_extended_result_codes(handle, 1);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(handle, path));
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::openImmutable(const std::string& path,
                                                              std::string& error) {
    // The path as a URI: every byte but letters, digits and a few safe
    // characters written %HH, so nothing in a name reads as a parameter.
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '/' || byte == '.' || byte == '-' ||
            byte == '_') {
            uri += c;
        } else {
            uri += '%';
            uri += Hex[byte >> 4];
            uri += Hex[byte & 0x0F];
        }
    }
    uri += "?immutable=1";
    sqlite3* handle = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(uri.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
        error = handle != nullptr ? sqlite3_errmsg(handle) : "out of memory";
        sqlite3_close_v2(handle);
        return nullptr;
    }
    sqlite3_extended_result_codes(handle, 1);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(handle, path));
}

void SqliteDatabase::takeEngineError() {
    std::string text = sqlite3_errmsg(m_handle);
    // "disk I/O error" alone does not say that the disk is full or the file
    // too large; the system's word does.
    const int primary = sqlite3_errcode(m_handle) & 0xFF;
    const int systemError = sqlite3_system_errno(m_handle);
    if (systemError != 0 &&
        (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)) {
        text += ": ";
        text += std::strerror(systemError);
    }
    setErrorString(std::move(text));
}

Statement* SqliteDatabase::statement(std::string_view sql) {
    if (const auto found = m_statements.find(sql); found != m_statements.end()) {
        auto& prepared = static_cast<SqliteStatement&>(*found->second);
        prepared.restart();
        return &prepared;
    }
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v3(m_handle, sql.data(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &handle, nullptr) != SQLITE_OK) {
        takeEngineError();
        return nullptr;
    }
    auto prepared = std::make_unique<SqliteStatement>(*this, handle);
    Statement* result = prepared.get();
    m_statements.emplace(std::string(sql), std::move(prepared));
    return result;
}

bool SqliteDatabase::execute(std::string_view sql) {
    const std::string text(sql);
    if (sqlite3_exec(m_handle, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        takeEngineError();
        return false;
    }
    return true;
}

std::unique_ptr<BulkInsert> SqliteDatabase::bulkInsert(const BulkTable& table) {
    // More columns than a row's pattern of values can tell apart is a fault
    // of the program's table description.
    if (table.columns.size() > 64) {
        setErrorString("a bulk insert of more than 64 columns");
        return nullptr;
    }
    return std::make_unique<SqliteBulkInsert>(*this, m_handle, table);
}

bool SqliteDatabase::beginWrite() {
    return execute("BEGIN IMMEDIATE");
}

bool SqliteDatabase::beginRead() {
    return execute("BEGIN");
}

bool SqliteDatabase::commit() {
    return execute("COMMIT");
}

void SqliteDatabase::rollback() {
    if (sqlite3_get_autocommit(m_handle) == 0) {
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

bool SqliteDatabase::isReadOnly() const {
    return sqlite3_db_readonly(m_handle, "main") == 1;
}

std::int64_t SqliteDatabase::sizeOnDisk() {
    std::int64_t total = 0;
    for (const char* suffix : {"", "-wal"}) {
        struct stat status {};
        if (::stat((m_path + suffix).c_str(), &status) == 0) {
            total += status.st_size;
        }
    }
    return total;
}

} // namespace vantorel::archive
