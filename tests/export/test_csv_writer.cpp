// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/channel_catalogue.h"
#include "core/telemetry_store.h"
#include "export/csv_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using vantorel::core::ChannelGroup;
using vantorel::core::TelemetryRecord;
using vantorel::core::TelemetryStore;
namespace exports = vantorel::exports;

namespace {

// Written out by hand rather than built from the catalogue, so a caption or
// column out of place shows here.
const QByteArray Header = "utc;BC1 Voltage;BC2 Voltage;BC3 Voltage;Current #1;Solar Current;"
                          "Current #2;Batt Voltage;Booster Curr;Status CUBE;Battery Curr;"
                          "CS Curr;3V3 CA Curr;5V CA Curr;Antenna Curr;HDRM Curr;Conv1 Temp;"
                          "Conv2 Temp;Conv3 Temp;Batt Temp;Cause Reset;Battery mode;\r\n";

// Checks csvText and writeCsv, which turn the Eps records of a TelemetryStore into
// semicolon-separated text with CR LF line ends. init gives each test a fresh store, which the
// test fills through addEps or appendRecord. The text is then compared byte for byte with Header
// plus the expected lines. The expected lines hold a timestamp field and 21 values with two
// decimals, each field followed by ';'. The decimal mark is taken from the separator argument, and
// only records counted since resetCounts appear. writeCsv is checked for writing that same text to
// a file and for reporting a missing folder.
void addEps(TelemetryStore& store, const std::string& timestamp,
            std::initializer_list<std::pair<int, double>> values) {
    TelemetryRecord* record = store.appendRecord(ChannelGroup::Eps);
    QVERIFY(record != nullptr);
    record->timestamp = vantorel::core::TimestampText(timestamp);
    for (const auto& [channel, value] : values) {
        record->values[static_cast<std::size_t>(channel)] = value;
    }
}

// separator is the decimal mark, '.' or ','; fields are always split by ';'.
QByteArray csv(const TelemetryStore& store, char separator) {
    return QByteArray::fromStdString(exports::csvText(store, separator));
}

} // namespace

class TestCsvWriter final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // A fresh store for every test, so records appended in one test never show up in the next.
        m_store = std::make_unique<TelemetryStore>();
        // headerAloneBeforeAnySelection uses a store that never had resetCounts called and still
        // expects the header alone.
        m_store->resetCounts();
    }

    void headerAloneWithoutEpsRecords() {
        // Radio and Status records have no place in the file.
        m_store->appendRecord(ChannelGroup::Radio)->values[21] = 1.5;
        m_store->appendRecord(ChannelGroup::Status)->values[30] = 7;
        QCOMPARE(csv(*m_store, '.'), Header);
    }

    void headerAloneBeforeAnySelection() {
        const auto fresh = std::make_unique<TelemetryStore>();
        QCOMPARE(csv(*fresh, '.'), Header);
    }

    void recordLinesByteForByte() {
        addEps(*m_store, "2015-07-13 12:34:56 UTC",
               {{0, 4.123},
                {1, 4.125},
                {3, 1000},
                {6, 65.535},
                {15, 25},
                {16, 128},
                {17, -127},
                {18, -64},
                {14, 65535},
                {20, 0.004}});
        // An empty timestamp leaves the first field empty, and -0.001 must print as 0.00 with no
        // minus sign.
        addEps(*m_store, "", {{2, -0.001}});

        // Value i lands in field i + 1 after the timestamp: value 14 = 65535 is the sixteenth
        // field. 4.125 is expected as 4.13, 65.535 as 65.54 and 0.004 as 0.00.
        const QByteArray expected =
            Header +
            "2015-07-13 12:34:56 UTC;4.12;4.13;0.00;1000.00;0.00;0.00;65.54;0.00;0.00;0.00;"
            "0.00;0.00;0.00;0.00;65535.00;25.00;128.00;-127.00;-64.00;0.00;0.00;\r\n"
            ";0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;"
            "0.00;0.00;0.00;0.00;0.00;\r\n";
        QCOMPARE(csv(*m_store, '.'), expected);
    }

    void everyLineHasTwentyTwoFields() {
        for (int i = 0; i < 3; ++i) {
            addEps(*m_store, "t", {{i, i * 1.5}});
        }
        const QList<QByteArray> lines = csv(*m_store, '.').split('\n');
        QCOMPARE(lines.size(), 5); // header, three records, and the empty rest after the last LF
        QVERIFY(lines.last().isEmpty());
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            QVERIFY2(lines[i].endsWith(";\r"), lines[i].constData());
            // 22 semicolons: one after the timestamp and one after each of the 21 values, the last
            // just before CR.
            QCOMPARE(lines[i].count(';'), 22);
        }
    }

    void decimalComma() {
        addEps(*m_store, "x", {{0, 4.123}, {18, -64}, {3, 65535}});
        const QByteArray text = csv(*m_store, ',');
        QVERIFY(text.startsWith(Header));
        // With ',' only the decimal mark changes: 4.123 becomes "4,12" and -64 becomes "-64,00".
        QCOMPARE(text.mid(Header.size()),
                 QByteArray("x;4,12;0,00;0,00;65535,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;"
                            "0,00;0,00;0,00;0,00;0,00;0,00;-64,00;0,00;0,00;\r\n"));
    }

    void timestampBytesUnchanged() {
        // Latin-1 and ";" inside a timestamp go out as they are: 8-bit text,
        // nothing quoted.
        addEps(*m_store, "Z\xFCrich \xB0 12:00 UTC", {});
        const QByteArray text = csv(*m_store, '.');
        QVERIFY(text.mid(Header.size()).startsWith("Z\xFCrich \xB0 12:00 UTC;0.00;"));
    }

    void onlyRecordsUpToTheCount() {
        addEps(*m_store, "old 1", {{0, 1}});
        addEps(*m_store, "old 2", {{0, 2}});
        // The export stops at the count that resetCounts starts over, so the two older records
        // must not appear.
        m_store->resetCounts();
        addEps(*m_store, "new 1", {{0, 3}});
        const QByteArray text = csv(*m_store, '.');
        QVERIFY(text.contains("new 1;3.00;"));
        QVERIFY(!text.contains("old"));
    }

    void fullTableGivesTenThousandLines() {
        // Capacity + 5 appends: appendRecord returns null once the table is full, so the last five
        // find no room.
        for (int i = 0; i < TelemetryStore::Capacity + 5; ++i) {
            if (TelemetryRecord* record = m_store->appendRecord(ChannelGroup::Eps)) {
                record->values[0] = i;
            }
        }
        const QByteArray text = csv(*m_store, '.');
        QCOMPARE(text.count('\n'), TelemetryStore::Capacity + 1);
        // The last line carries 9999, the value of the last append that found room, so a full
        // table gives the header plus Capacity lines.
        QVERIFY(text.endsWith("\r\n;9999.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;"
                              "0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;\r\n"));
    }

    void writesAndReplacesTheFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("pass1.csv"));
        addEps(*m_store, "first", {{0, 1}});
        auto result = exports::writeCsv(path.toStdString(), *m_store, '.');
        QVERIFY2(result.ok, result.errorString.c_str());

        addEps(*m_store, "second", {{0, 2}});
        // The second write replaces the file made by the first, now with two records and a decimal
        // comma; the file must equal the text csvText gives for the same store and separator.
        result = exports::writeCsv(path.toStdString(), *m_store, ',');
        QVERIFY2(result.ok, result.errorString.c_str());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), csv(*m_store, ','));
    }

    void failedWriteReportsAndKeepsNothing() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folder does not exist, so the write fails with ENOENT and no file may appear.
        const QString path = dir.filePath(QStringLiteral("missing/pass1.csv"));
        const auto result = exports::writeCsv(path.toStdString(), *m_store, '.');
        QVERIFY(!result.ok);
        QCOMPARE(QByteArray::fromStdString(result.errorString),
                 QByteArray("No such file or directory"));
        QVERIFY(!QFile::exists(path));
    }

private:
    // Rebuilt by init before each test.
    std::unique_ptr<TelemetryStore> m_store;
};

QTEST_APPLESS_MAIN(TestCsvWriter)
#include "test_csv_writer.moc"
