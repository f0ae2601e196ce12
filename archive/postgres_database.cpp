// SPDX-License-Identifier: GPL-3.0-or-later
#include "postgres_database.h"

#include <bit>
#include <cstring>
#include <libpq-fe.h>
#include <vector>

namespace vantorel::archive {
namespace {

// Type numbers of the PostgreSQL types the archive sends and reads.
constexpr Oid Int2Oid = 21;
// bindInteger always declares Int8Oid, whatever the width of the target column.
constexpr Oid Int4Oid = 23;
constexpr Oid Int8Oid = 20;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid ByteaOid = 17;
constexpr Oid TextOid = 25;

// Every writer of one archive takes this lock for its transaction. Advisory
// locks belong to their database, and a database holds one archive.
constexpr std::string_view WriteLockSql = "SELECT pg_advisory_xact_lock(5642034552474624001)";

// Runs on open and after every reconnect. Unqualified table names then resolve in the vantorel
// schema, and notices below warning are not sent.
constexpr std::string_view SessionSetupSql =
    "SET search_path TO vantorel; SET client_min_messages TO warning";

// Sums pg_total_relation_size, which includes indexes and TOAST, over the ordinary tables (relkind
// 'r') of the vantorel schema; coalesce gives 0 when there are none.
constexpr std::string_view SizeSql =
    "SELECT CAST(coalesce(sum(pg_total_relation_size(c.oid)), 0) AS bigint) FROM pg_class c "
    "JOIN pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = 'vantorel' AND c.relkind = 'r'";

// COPY sends a buffer this large at a time.
constexpr std::size_t CopyChunk = 1 << 18;

// Appends the low bytes of value, most significant first; for example, 0x0102 with 4 bytes gives
// 00 00 01 02. A negative value cast to uint64 keeps its two's complement low bytes.
void appendBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// Inverse of appendBigEndian for up to 8 bytes; the cast to uint8 keeps a char's high bit from
// sign-extending.
std::uint64_t readBigEndian(const char* data, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | static_cast<std::uint8_t>(data[i]);
    }
    return value;
}

// Drops trailing newlines and spaces from a libpq message; a null message gives an empty string.
std::string trimmed(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// "?" placeholders numbered as PostgreSQL wants them. The program's SQL has no
// "?" inside a literal.
std::string numberedPlaceholders(std::string_view sql) {
    // Each ? becomes the next $n in order, so "a = ? AND b = ?" becomes "a = $1 AND b = $2".
    std::string text;
    int number = 0;
    for (const char c : sql) {
        if (c == '?') {
            text += '$';
            text += std::to_string(++number);
        } else {
            text += c;
        }
    }
    return text;
}

// Lets a unique_ptr own a PGresult, so every return path clears it.
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Binds values in binary form, prepares the statement on its first execution, and reads the binary
// result one row at a time.
class PostgresStatement final : public Statement {
public:
    PostgresStatement(PostgresDatabase& database, std::string sql)
        : m_database(database)
        , m_sql(std::move(sql)) {}

    // Called each time the database hands back the cached statement. It drops the old result and
    // marks every parameter untyped and null, but keeps the prepared name and types, so binds of
    // the same types reuse the prepared statement.
    void restart() {
        m_result.reset();
        m_row = -1;
        m_failed = false;
        std::fill(m_types.begin(), m_types.end(), Oid{0});
        std::fill(m_null.begin(), m_null.end(), true);
    }

    // Sent as an 8-byte big-endian value, int8's binary form.
    void bindInteger(int index, std::int64_t value) override {
        std::string& data = slot(index, Int8Oid);
        appendBigEndian(data, static_cast<std::uint64_t>(value), 8);
    }
    // The double's bits go out as 8 big-endian bytes, float8's binary form.
    void bindDouble(int index, double value) override {
        std::string& data = slot(index, Float8Oid);
        appendBigEndian(data, std::bit_cast<std::uint64_t>(value), 8);
    }
    void bindBytes(int index, std::span<const std::uint8_t> value) override {
        slot(index, ByteaOid).assign(reinterpret_cast<const char*>(value.data()), value.size());
    }
    void bindText(int index, std::string_view value) override {
        slot(index, TextOid).assign(value);
    }
    // Type 0 leaves the parameter's type to the server; it also changes m_types, so it can force a
    // new prepare.
    void bindNull(int index) override {
        slot(index, 0);
        m_null[static_cast<std::size_t>(index - 1)] = true;
    }

    // The first fetch executes the statement, and later fetches step through the rows of that one
    // result. After a failure, every fetch returns false until restart.
    bool fetch() override {
        if (m_failed) {
            return false;
        }
        if (!m_result && !execute()) {
            m_failed = true;
            return false;
        }
        ++m_row;
        // m_row starts at -1, so the first fetch lands on row 0. The result is false past the last
        // row, and for statements that return no rows.
        return m_row < PQntuples(m_result.get());
    }
    bool failed() const override { return m_failed; }

    bool isNull(int column) const override {
        return PQgetisnull(m_result.get(), m_row, column) == 1;
    }
    // The value's byte length gives its width, so int2, int4 and int8 columns all decode. For
    // example, an int2 of FF FE reads 0xFFFE, is shifted up 48 bits and arithmetically back,
    // giving -2. A null reads as 0.
    std::int64_t integer(int column) const override {
        if (isNull(column)) {
            return 0;
        }
        const int length = PQgetlength(m_result.get(), m_row, column);
        const std::uint64_t raw = readBigEndian(PQgetvalue(m_result.get(), m_row, column), length);
        // Sign-extended from the column's own width.
        const int unused = 64 - 8 * length;
        return static_cast<std::int64_t>(raw << unused) >> unused;
    }
    // The column's type oid picks the decoding; any other type is read as an integer.
    double real(int column) const override {
        if (isNull(column)) {
            return 0;
        }
        const char* data = PQgetvalue(m_result.get(), m_row, column);
        switch (PQftype(m_result.get(), column)) {
        case Float8Oid:
            return std::bit_cast<double>(readBigEndian(data, 8));
        case Float4Oid:
            return std::bit_cast<float>(static_cast<std::uint32_t>(readBigEndian(data, 4)));
        default:
            return static_cast<double>(integer(column));
        }
    }
    // A view into the result, valid only until restart or another execution drops that result.
    std::span<const std::uint8_t> bytes(int column) const override {
        const auto* data =
            reinterpret_cast<const std::uint8_t*>(PQgetvalue(m_result.get(), m_row, column));
        return {data, static_cast<std::size_t>(PQgetlength(m_result.get(), m_row, column))};
    }

private:
    // Parameters are 1-based. The vectors grow to cover index, with new slots untyped and null,
    // and each bind replaces that slot's earlier value.
    std::string& slot(int index, Oid type) {
        const auto i = static_cast<std::size_t>(index - 1);
        if (i >= m_values.size()) {
            m_values.resize(i + 1);
            m_types.resize(i + 1, 0);
            m_null.resize(i + 1, true);
        }
        m_types[i] = type;
        m_null[i] = false;
        m_values[i].clear();
        return m_values[i];
    }

    bool execute() {
        // Prepared on first use with the types of its first values; values of
        // other types later make a statement of their own.
        if (m_name.empty() || m_types != m_preparedTypes) {
            // Each prepare takes a fresh server-side name, so the statement prepared for the
            // earlier types is never replaced under the same name.
            m_name = m_database.nextStatementName();
            const std::string sql = numberedPlaceholders(m_sql);
            // The number of parameters comes from m_types, so every placeholder must have been
            // bound.
            const Result prepared(PQprepare(m_database.handle(), m_name.c_str(), sql.c_str(),
                                            static_cast<int>(m_types.size()), m_types.data()));
            if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
                m_database.takeResultError(prepared.get());
                // Clearing the name makes the next execution try to prepare again.
                m_name.clear();
                return false;
            }
            m_preparedTypes = m_types;
        }
        std::vector<const char*> values(m_values.size());
        std::vector<int> lengths(m_values.size());
        // Every parameter and the result use binary format (1), which is the form the bind and
        // read methods encode and decode.
        const std::vector<int> formats(m_values.size(), 1);
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            values[i] = m_null[i] ? nullptr : m_values[i].data();
            lengths[i] = static_cast<int>(m_values[i].size());
        }
        m_result.reset(PQexecPrepared(m_database.handle(), m_name.c_str(),
                                      static_cast<int>(values.size()), values.data(),
                                      lengths.data(), formats.data(), 1));
        const ExecStatusType status = PQresultStatus(m_result.get());
        // Both statuses mean success: queries return tuples, other statements only a command
        // status.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            m_database.takeResultError(m_result.get());
            m_result.reset();
            return false;
        }
        return true;
    }

    PostgresDatabase& m_database;
    std::string m_sql;
    std::string m_name;
    std::vector<std::string> m_values;
    std::vector<Oid> m_types;
    std::vector<Oid> m_preparedTypes;
    std::vector<bool> m_null;
    Result m_result;
    int m_row = -1;
    bool m_failed = false;
};

// Streams rows in PostgreSQL's binary COPY format: each row is a 16-bit field count followed, per
// field, by a 32-bit length and the bytes. The buffer is sent once it reaches CopyChunk, and again
// at finish.
class PostgresBulkInsert final : public BulkInsert {
public:
    PostgresBulkInsert(PostgresDatabase& database, const BulkTable& table)
        : m_database(database)
        , m_columns(table.columns.begin(), table.columns.end()) {
        // The binary COPY header: signature, flags, header extension length.
        m_buffer.assign("PGCOPY\n\377\r\n\0", 11);
        // The flags field and then the header extension length, both zero.
        appendBigEndian(m_buffer, 0, 4);
        appendBigEndian(m_buffer, 0, 4);
    }
    // A COPY still open at destruction is ended with an error message, so the server aborts it,
    // and its results are drained to make the connection usable again.
    ~PostgresBulkInsert() override {
        if (m_copying) {
            PQputCopyEnd(m_database.handle(), "abandoned");
            drainResults();
        }
    }

    // Starts the COPY; false with the database's errorString() when refused.
    bool start(const std::string& sql) {
        const Result result(PQexec(m_database.handle(), sql.c_str()));
        if (PQresultStatus(result.get()) != PGRES_COPY_IN) {
            m_database.takeResultError(result.get());
            return false;
        }
        m_copying = true;
        return true;
    }

    // The width follows the column's declared type, and only the value's low 2 or 4 bytes are
    // sent. For example, 70000 in an Integer column goes out as 00 01 11 70.
    void addInteger(std::int64_t value) override {
        const ColumnType type = nextColumn();
        const int width = type == ColumnType::SmallInt ? 2 : type == ColumnType::Integer ? 4 : 8;
        appendBigEndian(m_buffer, static_cast<std::uint64_t>(width), 4);
        appendBigEndian(m_buffer, static_cast<std::uint64_t>(value), width);
    }
    void addDouble(double value) override {
        nextColumn();
        appendBigEndian(m_buffer, 8, 4);
        appendBigEndian(m_buffer, std::bit_cast<std::uint64_t>(value), 8);
    }
    void addBytes(std::span<const std::uint8_t> value) override {
        nextColumn();
        appendBigEndian(m_buffer, value.size(), 4);
        m_buffer.append(reinterpret_cast<const char*>(value.data()), value.size());
    }
    void addNull() override {
        nextColumn();
        // A length of -1 (all ones) marks a null, with no data after it.
        appendBigEndian(m_buffer, 0xFFFFFFFF, 4);
    }
    // The adds must follow m_columns in order; endRow resets the position. A row with no add
    // writes nothing.
    bool endRow() override {
        m_column = 0;
        m_rowStarted = false;
        if (m_failed) {
            return false;
        }
        // The buffer is sent only once it holds CopyChunk (256 KiB) or more, so most rows cost no
        // network call.
        if (m_buffer.size() >= CopyChunk) {
            return send();
        }
        return true;
    }
    bool finish() override {
        if (m_failed) {
            return false;
        }
        // The trailer is a 16-bit field count of -1.
        appendBigEndian(m_buffer, 0xFFFF, 2);
        if (!send()) {
            return false;
        }
        // Cleared before PQputCopyEnd so the destructor does not end the COPY a second time. If
        // send failed above, it stays set and the destructor ends the COPY.
        m_copying = false;
        if (PQputCopyEnd(m_database.handle(), nullptr) != 1) {
            m_database.takeConnectionError();
            m_failed = true;
        }
        if (!drainResults()) {
            m_failed = true;
        }
        return !m_failed;
    }

private:
    // The field count opens each row at its first added field; m_column then steps through
    // m_columns to give each field's type.
    ColumnType nextColumn() {
        if (!m_rowStarted) {
            appendBigEndian(m_buffer, m_columns.size(), 2);
            m_rowStarted = true;
        }
        return m_columns[m_column++].type;
    }

    bool send() {
        if (PQputCopyData(m_database.handle(), m_buffer.data(),
                          static_cast<int>(m_buffer.size())) != 1) {
            m_database.takeConnectionError();
            m_failed = true;
            return false;
        }
        m_buffer.clear();
        return true;
    }

    // Reads the COPY's results; false (with errorString()) when it failed.
    bool drainResults() {
        bool ok = true;
        while (PGresult* raw = PQgetResult(m_database.handle())) {
            const Result result(raw);
            if (PQresultStatus(raw) != PGRES_COMMAND_OK) {
                if (ok) {
                    m_database.takeResultError(raw);
                }
                ok = false;
            }
        }
        return ok;
    }

    PostgresDatabase& m_database;
    std::vector<BulkColumn> m_columns;
    std::string m_buffer;
    std::size_t m_column = 0;
    bool m_rowStarted = false;
    bool m_copying = false;
    bool m_failed = false;
};

// Installed as the notice processor, so server notices are dropped instead of printed.
void ignoreNotice(void*, const char*) {
}

} // namespace

PostgresDatabase::PostgresDatabase(pg_conn* handle)
    : m_handle(handle) {
}

// Cached statements are destroyed before the connection closes.
PostgresDatabase::~PostgresDatabase() {
    m_statements.clear();
    PQfinish(m_handle);
}

std::unique_ptr<PostgresDatabase> PostgresDatabase::open(const std::string& conninfo,
                                                         std::string& error) {
    PGconn* handle = PQconnectdb(conninfo.c_str());
    if (handle == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    if (PQstatus(handle) != CONNECTION_OK) {
        error = trimmed(PQerrorMessage(handle));
        PQfinish(handle);
        return nullptr;
    }
    // PQserverVersion returns, for example, 150002 for 15.2, so dividing by 10000 gives the major
    // version in the message.
    if (PQserverVersion(handle) < MinimumServerVersion) {
        error = "the server runs PostgreSQL " + std::to_string(PQserverVersion(handle) / 10000) +
                "; the archive needs PostgreSQL 15 or later";
        PQfinish(handle);
        return nullptr;
    }
    PQsetNoticeProcessor(handle, &ignoreNotice, nullptr);
    std::unique_ptr<PostgresDatabase> database(new PostgresDatabase(handle));
    // On a setup failure, the unique_ptr's destructor closes the connection.
    if (!database->execute(SessionSetupSql)) {
        error = database->errorString();
        return nullptr;
    }
    return database;
}

void PostgresDatabase::takeConnectionError() {
    setErrorString(trimmed(PQerrorMessage(m_handle)));
}

// Uses the result's primary message, or the connection's message when the result has none.
void PostgresDatabase::takeResultError(const pg_result* result) {
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    if (primary != nullptr) {
        setErrorString(trimmed(primary));
    } else {
        takeConnectionError();
    }
}

// Names are unique within this connection: vantorel_1, vantorel_2 and so on.
std::string PostgresDatabase::nextStatementName() {
    return "vantorel_" + std::to_string(++m_statementNumber);
}

// Keeps one statement object per SQL text and hands back the same pointer after restart, so a
// caller must be done with it before asking for the same text again.
Statement* PostgresDatabase::statement(std::string_view sql) {
    if (const auto found = m_statements.find(sql); found != m_statements.end()) {
        auto& prepared = static_cast<PostgresStatement&>(*found->second);
        prepared.restart();
        return &prepared;
    }
    auto prepared = std::make_unique<PostgresStatement>(*this, std::string(sql));
    Statement* result = prepared.get();
    m_statements.emplace(std::string(sql), std::move(prepared));
    return result;
}

bool PostgresDatabase::execute(std::string_view sql) {
    const std::string text(sql);
    const Result result(PQexec(m_handle, text.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        takeResultError(result.get());
        return false;
    }
    return true;
}

std::unique_ptr<BulkInsert> PostgresDatabase::bulkInsert(const BulkTable& table) {
    // Built from the program's own table description only.
    std::string sql = "COPY ";
    sql += table.name;
    sql += " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        sql += i == 0 ? "" : ", ";
        sql += table.columns[i].name;
    }
    sql += ") FROM STDIN (FORMAT binary)";
    auto insert = std::make_unique<PostgresBulkInsert>(*this, table);
    if (!insert->start(sql)) {
        return nullptr;
    }
    return insert;
}

// The advisory transaction lock makes writers of the archive wait for one another and is released
// at commit or rollback. If it cannot be taken, the transaction is rolled back.
bool PostgresDatabase::beginWrite() {
    if (!execute("BEGIN")) {
        return false;
    }
    if (!execute(WriteLockSql)) {
        rollback();
        return false;
    }
    return true;
}

// Repeatable read gives every query of one read the same snapshot.
bool PostgresDatabase::beginRead() {
    return execute("BEGIN ISOLATION LEVEL REPEATABLE READ");
}

bool PostgresDatabase::commit() {
    return execute("COMMIT");
}

// Sends ROLLBACK only when a transaction is open; its result and any error are discarded.
void PostgresDatabase::rollback() {
    if (PQtransactionStatus(m_handle) != PQTRANS_IDLE) {
        const Result result(PQexec(m_handle, "ROLLBACK"));
    }
}

bool PostgresDatabase::ensureConnected() {
    if (PQstatus(m_handle) == CONNECTION_OK) {
        return true;
    }
    // The server forgot the session's prepared statements with the session.
    m_statements.clear();
    PQreset(m_handle);
    if (PQstatus(m_handle) != CONNECTION_OK) {
        takeConnectionError();
        return false;
    }
    // After a reset the session setup runs again, as it does on open.
    return execute(SessionSetupSql);
}

// Returns -1 when the query cannot run or gives no row.
std::int64_t PostgresDatabase::sizeOnDisk() {
    Statement* size = statement(SizeSql);
    if (size == nullptr || !size->fetch()) {
        return -1;
    }
    const std::int64_t bytes = size->integer(0);
    size->run();
    return bytes;
}

} // namespace vantorel::archive
