// SPDX-License-Identifier: GPL-3.0-or-later
// Many rows through a backend's bulk path, on both backends: every row comes
// back with its values, its NULLs and its bytes, however the row count falls
// against the rows the engine writes at a time; a row the table refuses fails
// the insert instead of being skipped.
#include "archive/archive.h"
#include "tests/support/archive_backends.h"

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace vantorel;
using archive::Archive;
using archive::ArchiveLocation;
using archive::BulkColumn;
using archive::ColumnType;

namespace {

constexpr std::array<BulkColumn, 4> ProbeColumns{{
    {"id", ColumnType::BigInt},
    {"value", ColumnType::Double},
    {"data", ColumnType::Bytes},
    {"note", ColumnType::BigInt},
}};
constexpr archive::BulkTable ProbeTable{"bulk_probe", ProbeColumns};

struct ProbeRow {
    std::int64_t id = 0;
    std::optional<double> value;
    // NULL when absent; an empty value is a value of no bytes.
    std::optional<std::string> data;
    std::optional<std::int64_t> note;

    bool operator==(const ProbeRow&) const = default;
};

// Rows whose pattern of NULLs changes from row to row, some with no bytes.
std::vector<ProbeRow> probeRows(int count) {
    std::vector<ProbeRow> rows;
    for (int i = 0; i < count; ++i) {
        ProbeRow row;
        row.id = i;
        if (i % 3 != 0) {
            row.value = i * 0.25 - 7;
        }
        if (i % 7 != 0) {
            row.data =
                std::string(static_cast<std::size_t>(i % 5), static_cast<char>('a' + i % 26));
        }
        if (i % 2 == 0) {
            row.note = -std::int64_t{i} * 1'000'000'007;
        }
        rows.push_back(row);
    }
    return rows;
}

// Adds rows through one bulk insert, the bytes of each from one buffer that
// the next row overwrites; the result of finish().
bool insertRows(archive::Database& db, const std::vector<ProbeRow>& rows) {
    const auto insert = db.bulkInsert(ProbeTable);
    if (!insert) {
        return false;
    }
    std::string buffer;
    for (const ProbeRow& row : rows) {
        insert->addInteger(row.id);
        row.value ? insert->addDouble(*row.value) : insert->addNull();
        if (row.data) {
            buffer = *row.data;
            insert->addBytes({reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()});
        } else {
            insert->addNull();
        }
        row.note ? insert->addInteger(*row.note) : insert->addNull();
        insert->endRow();
        buffer.assign(buffer.size(), '#');
    }
    return insert->finish();
}

std::vector<ProbeRow> readRows(archive::Database& db) {
    std::vector<ProbeRow> rows;
    archive::Statement* select =
        db.statement("SELECT id, value, data, note FROM bulk_probe ORDER BY id");
    while (select != nullptr && select->fetch()) {
        ProbeRow row;
        row.id = select->integer(0);
        if (!select->isNull(1)) {
            row.value = select->real(1);
        }
        if (!select->isNull(2)) {
            const auto bytes = select->bytes(2);
            row.data = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        if (!select->isNull(3)) {
            row.note = select->integer(3);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

class TestBulkInsert final : public QObject {
    Q_OBJECT

    // A new archive with the probe table, empty.
    std::unique_ptr<Archive> probeArchive() {
        QFETCH_GLOBAL(QString, backend);
        const std::string location = testsupport::ArchiveBackends::freshLocation(backend, m_dir);
        if (location.empty()) {
            return nullptr;
        }
        std::string error;
        auto opened =
            Archive::open(*ArchiveLocation::fromText(location), Archive::Access::Create, error);
        if (!opened) {
            qWarning("%s", error.c_str());
            return nullptr;
        }
        const bool sqlite = backend == QLatin1String(testsupport::SqliteBackend);
        if (!opened->database().execute(
                sqlite ? "CREATE TABLE bulk_probe (id INTEGER PRIMARY KEY, value REAL, data BLOB,"
                         " note INTEGER)"
                       : "CREATE TABLE bulk_probe (id bigint PRIMARY KEY, value double precision,"
                         " data bytea, note bigint)")) {
            qWarning("%s", opened->database().errorString().c_str());
            return nullptr;
        }
        return opened;
    }

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void everyRowComesBack_data() {
        QTest::addColumn<int>("count");
        // Around the 64 rows of four columns that SQLite writes per statement.
        for (const int count : {0, 1, 63, 64, 65, 128, 200}) {
            QTest::addRow("%d rows", count) << count;
        }
    }
    void everyRowComesBack() {
        QFETCH(int, count);
        const auto opened = probeArchive();
        QVERIFY(opened);
        archive::Database& db = opened->database();
        const std::vector<ProbeRow> rows = probeRows(count);
        QVERIFY(db.beginWrite());
        QVERIFY2(insertRows(db, rows), db.errorString().c_str());
        QVERIFY2(db.commit(), db.errorString().c_str());
        QVERIFY(readRows(db) == rows);
    }

    void aRefusedRowFailsTheInsert_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("repeated");
        // The repeated key in a full batch of rows, and in the rows after it.
        QTest::newRow("in a batch") << 130 << 10;
        QTest::newRow("in the rest") << 130 << 129;
    }
    void aRefusedRowFailsTheInsert() {
        QFETCH(int, count);
        QFETCH(int, repeated);
        const auto opened = probeArchive();
        QVERIFY(opened);
        archive::Database& db = opened->database();
        std::vector<ProbeRow> rows = probeRows(count);
        rows[static_cast<std::size_t>(repeated)].id = 0;
        QVERIFY(db.beginWrite());
        QVERIFY(!insertRows(db, rows));
        QVERIFY(!db.errorString().empty());
        db.rollback();
        QVERIFY(readRows(db).empty());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestBulkInsert)
#include "test_bulk_insert.moc"
