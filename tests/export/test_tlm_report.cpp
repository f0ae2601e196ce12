// SPDX-License-Identifier: GPL-3.0-or-later
// The TLM report: fixStrLen and the report's exact bytes.
#include "core/channel_catalogue.h"
#include "export/tlm_report.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using namespace Qt::StringLiterals;
using vantorel::core::ChannelCatalogue;
using vantorel::exports::fixStrLen;
using vantorel::exports::TlmScreen;

namespace {

// What the boxes might show in a locale with a decimal comma; channel 31 is
// never filled.
const std::array<const char*, 32> ScreenValues{
    "4,12", "4,1", "3,99", "120", "356",  "12", "7,95", "88", "3",     "-210", "45",
    "17",   "22",  "0",    "0",   "21,5", "22", "19",   "0",  "1",     "2",    "-1250,5",
    "-97",  "0,3", "1,2",  "110", "42",   "31", "7,9",  "12", "86400", ""};

// Fills a TlmScreen by taking captions and units from ChannelCatalogue and values from the given
// table, so tests vary only the values.
TlmScreen screenWith(const std::array<const char*, 32>& values) {
    TlmScreen screen;
    // The loop runs through channel 31's number inclusive and indexes the screen and the 32-entry
    // table by it, so that number must stay below 32.
    for (int i = 0; i < ChannelCatalogue::channel(31).number + 1; ++i) {
        auto& texts = screen[static_cast<std::size_t>(i)];
        texts.caption = std::string(ChannelCatalogue::caption(i));
        texts.value = values[static_cast<std::size_t>(i)];
        texts.unit = std::string(ChannelCatalogue::unit(i));
    }
    return screen;
}

// The report is two header lines, a blank line and 16 rows, each ended by CR LF. Each row holds
// channels 2k and 2k+1, joined by "|  ". A caption is padded to 18, a value to 10, and a unit to
// 11 on the left and 8 on the right.
const std::string ExpectedReport =
    "Vantorel Telemetry Decoder\r\n"
    "=========================================================\r\n"
    "\r\n"
    "BC1 Voltage       4,12      V          |  BC2 Voltage       4,1       V       \r\n"
    "BC3 Voltage       3,99      V          |  Current #1        120       mA      \r\n"
    "Solar Current     356       mA         |  Current #2        12        mA      \r\n"
    "Batt Voltage      7,95      V          |  Booster Curr      88        mA      \r\n"
    "Status CUBE       3                    |  Battery Curr      -210      mA      \r\n"
    "CS Curr           45        mA         |  3V3 CA Curr       17        mA      \r\n"
    "5V CA Curr        22        mA         |  Antenna Curr      0         mA      \r\n"
    "HDRM Curr         0         mA         |  Conv1 Temp        21,5      C       \r\n"
    "Conv2 Temp        22        C          |  Conv3 Temp        19        C       \r\n"
    "Batt Temp         0         C          |  Cause Reset       1                 \r\n"
    "Battery mode      2                    |  Doppler f offs    -1250,5   V       \r\n"
    "RSSI              -97       V          |  TX refl pow       0,3       mW      \r\n"
    "TX forw pow       1,2       mW         |  TX Curr           110       mA      \r\n"
    "RX Curr           42        mA         |  PA Temp           31        C       \r\n"
    "Batt Voltage      7,9       V          |  RX Uptime         12        d       \r\n"
    "Uptime            86400     s          |  Status                              \r\n";

// Returns an empty array when the file cannot be opened, so the comparison fails instead of the
// test stopping.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTlmReport final : public QObject {
    Q_OBJECT

private slots:
    void fixStrLen_data();
    void fixStrLen();
    void reportBytes();
    void longValuePushesLineRight();
    void controlCharactersKeepTheLines();
    void writeReplacesEarlierReport();
    void failedWriteReportsReason();
};

void TestTlmReport::fixStrLen_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    // fixStrLen pads with blanks up to the width and never truncates.
    QTest::newRow("shorter: padded") << QByteArray("abc") << 5 << QByteArray("abc  ");
    QTest::newRow("longer: whole")
        << QByteArray("123456789012") << 10 << QByteArray("123456789012");
    QTest::newRow("exact fit") << QByteArray("mA") << 2 << QByteArray("mA");
    QTest::newRow("empty: all blanks") << QByteArray() << 8 << QByteArray("        ");
    QTest::newRow("single blank unit") << QByteArray(" ") << 10 << QByteArray("          ");
    // Zero or negative widths leave the text as it is.
    QTest::newRow("zero width") << QByteArray("abc") << 0 << QByteArray("abc");
    QTest::newRow("negative width") << QByteArray("abc") << -5 << QByteArray("abc");
    // -32768 is the smallest std::int16_t, the type the width is narrowed to.
    QTest::newRow("most negative width") << QByteArray("") << -32768 << QByteArray("");
    // Width counts bytes, so a byte above 127 takes one position, and "\xb0C" gets two blanks to
    // reach four.
    QTest::newRow("8-bit bytes count one each") << QByteArray("\xb0"
                                                              "C")
                                                << 4
                                                << QByteArray("\xb0"
                                                              "C  ");
}

void TestTlmReport::fixStrLen() {
    QFETCH(QByteArray, text);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    // The int column is narrowed to std::int16_t for the call, so rows must stay within that
    // range.
    const std::string result = vantorel::exports::fixStrLen(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
        static_cast<std::int16_t>(length));
    QCOMPARE(QByteArray::fromStdString(result), expected);
}

void TestTlmReport::reportBytes() {
    // The whole report is compared byte for byte, so any change of widths, order or line ends
    // shows up here.
    const std::string report = vantorel::exports::tlmReportText(screenWith(ScreenValues));
    QCOMPARE(QByteArray::fromStdString(report), QByteArray::fromStdString(ExpectedReport));
}

// A line feed or an escape pasted into a value box would break the fixed lines
// or reach the terminal that shows the report.
void TestTlmReport::controlCharactersKeepTheLines() {
    auto values = ScreenValues;
    values[0] = "4\r\n12";
    values[25] = "\x1b[2J\x7f";
    const std::string report = vantorel::exports::tlmReportText(screenWith(values));
    const QList<QByteArray> lines = QByteArray::fromStdString(report).split('\n');
    // Splitting on LF gives 20 parts, the last one empty after the final CR LF.
    QCOMPARE(lines.size(), 20);
    QCOMPARE(lines[3], QByteArray("BC1 Voltage       4??12     V          |  "
                                  "BC2 Voltage       4,1       V       \r"));
    QCOMPARE(lines[15], QByteArray("TX forw pow       1,2       mW         |  "
                                   "TX Curr           ?[2J?     mA      \r"));
}

void TestTlmReport::longValuePushesLineRight() {
    auto values = ScreenValues;
    // An over-long value is written whole and pushes that row's unit and right half to the right,
    // while the other rows keep their columns.
    values[0] = "123456789012"; // two characters over the width of 10
    values[25] = "typed by hand!";
    const std::string report = vantorel::exports::tlmReportText(screenWith(values));
    const QList<QByteArray> lines = QByteArray::fromStdString(report).split('\n');
    QCOMPARE(lines.size(), 20); // 19 lines, each ended by CR LF
    QCOMPARE(lines[3], QByteArray("BC1 Voltage       123456789012V          |  "
                                  "BC2 Voltage       4,1       V       \r"));
    QCOMPARE(lines[15], QByteArray("TX forw pow       1,2       mW         |  "
                                   "TX Curr           typed by hand!mA      \r"));
    QCOMPARE(lines[4], QByteArray("BC3 Voltage       3,99      V          |  "
                                  "Current #1        120       mA      \r"));
}

void TestTlmReport::writeReplacesEarlierReport() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"pass1.tlm"_s);
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        // 4000 bytes is longer than the report, so a write that did not truncate would leave
        // trailing x's and fail the comparison.
        earlier.write(QByteArray(4000, 'x'));
    }
    const auto result =
        vantorel::exports::writeTlmReport(path.toStdString(), screenWith(ScreenValues));
    QVERIFY(result.ok);
    QCOMPARE(readAll(path), QByteArray::fromStdString(ExpectedReport));
}

void TestTlmReport::failedWriteReportsReason() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The parent directory does not exist. The write must fail with a reason and leave no file
    // behind.
    const QString path = dir.filePath(u"missing/pass1.tlm"_s);
    const auto result =
        vantorel::exports::writeTlmReport(path.toStdString(), screenWith(ScreenValues));
    QVERIFY(!result.ok);
    QVERIFY(!result.errorString.empty());
    QVERIFY(!QFile::exists(path));
}

// A core application without GUI is all these string and file tests need.
QTEST_GUILESS_MAIN(TestTlmReport)
#include "test_tlm_report.moc"
