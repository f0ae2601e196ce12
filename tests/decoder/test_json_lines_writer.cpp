// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/telemetry_record.h"
#include "decoder/json_lines_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <string>

using vantorel::core::ChannelGroup;
using vantorel::core::TelemetryRecord;
using vantorel::decoder::appendJsonLine;
using vantorel::decoder::appendJsonString;

// Checks the JSON writer in two ways: by its exact output text, and by parsing that text back with
// QJsonDocument to confirm that strings and doubles come back unchanged.
class TestJsonLinesWriter final : public QObject {
    Q_OBJECT

private slots:
    void strings_data() {
        QTest::addColumn<QByteArray>("latin1");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("empty") << QByteArray() << QByteArray("\"\"");
        QTest::newRow("plain") << QByteArray("2015-07-13 12:34:56 UTC")
                               << QByteArray("\"2015-07-13 12:34:56 UTC\"");
        QTest::newRow("quote and backslash")
            << QByteArray("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("named controls")
            << QByteArray("\b\f\n\r\t") << QByteArray("\"\\b\\f\\n\\r\\t\"");
        QTest::newRow("other controls")
            << QByteArray("\x01\x1F", 2) << QByteArray("\"\\u0001\\u001f\"");
        // The length is given as 3 because a QByteArray built from a plain C string would stop at
        // the NUL and lose the "b".
        QTest::newRow("nul") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
        QTest::newRow("delete stays") << QByteArray("\x7F") << QByteArray("\"\x7F\"");
        QTest::newRow("latin-1 to utf-8")
            << QByteArray("Z\xFCrich \xB0 \x80\xFF")
            << QByteArray("\"Z\xC3\xBCrich \xC2\xB0 \xC2\x80\xC3\xBF\"");
    }

    void strings() {
        QFETCH(QByteArray, latin1);
        QFETCH(QByteArray, json);
        // The output starts as "x" so the comparison also proves that the string is appended after
        // existing text rather than replacing it.
        std::string out = "x";
        appendJsonString(out, std::string_view(latin1.constData(), latin1.size()));
        QCOMPARE(QByteArray::fromStdString(out), "x" + json);
    }

    // All 256 byte values go through one string. A Latin-1 byte is its own code point, so a parse
    // that matches QString::fromLatin1 shows that every escape and every UTF-8 sequence decodes
    // back to the original byte.
    void everyLatin1ByteReadsBack() {
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte) {
            all += static_cast<char>(byte);
        }
        // The string is wrapped in brackets because QJsonDocument parses only an array or an
        // object at the top level.
        std::string out = "[";
        appendJsonString(out, std::string_view(all.constData(), all.size()));
        out += "]";
        QJsonParseError error{};
        const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(document.array().at(0).toString(), QString::fromLatin1(all));
    }

    // A Status record lists channels 30 and 31. Only 30 is set here, so 31 must still appear with
    // value 0. The whole line, including the caption and unit of each channel and the final
    // newline, is compared byte for byte.
    void statusLineExactly() {
        TelemetryRecord record;
        record.timestamp = vantorel::core::TimestampText("2015-07-13 12:34:56 UTC");
        record.values[30] = 3600;
        std::string out;
        appendJsonLine(out, ChannelGroup::Status, 7, record);
        QCOMPARE(
            QByteArray::fromStdString(out),
            QByteArray("{\"kind\":\"Status\",\"slot\":7,\"timestamp\":\"2015-07-13 12:34:56 UTC\","
                       "\"channels\":[{\"number\":30,\"caption\":\"Uptime\",\"unit\":\"s\","
                       "\"value\":3600},"
                       "{\"number\":31,\"caption\":\"Status\",\"unit\":\" \",\"value\":0}]}"
                       "\n"));
    }

    // Exact double comparison of every Radio channel checks that the writer prints enough digits
    // for each value to read back unchanged, not a rounded form.
    void valuesReadBackExactly() {
        TelemetryRecord record;
        // Every Radio channel gets a value with a long decimal expansion.
        for (int channel = 21; channel <= 29; ++channel) {
            record.values[static_cast<std::size_t>(channel)] = (channel * 1234) * 3.3 / 1023;
        }
        // 0.1 + 0.2 is not exactly 0.3, so the last check below expects the 17-digit text
        // 0.30000000000000004 in the output.
        record.values[23] = 0.1 + 0.2;
        record.values[24] = -50.0;
        record.values[25] = 1e-7;
        record.values[26] = 65535.0 * 65535.0 * 0.000239;
        std::string out;
        appendJsonLine(out, ChannelGroup::Radio, 10000, record);
        QVERIFY(out.ends_with("]}\n"));
        // A single newline means the whole record, with all nine channels, is one JSON Lines
        // entry.
        QCOMPARE(std::count(out.begin(), out.end(), '\n'), 1);

        const auto object = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
        QCOMPARE(object.value(QStringLiteral("kind")).toString(), QStringLiteral("Radio"));
        QCOMPARE(object.value(QStringLiteral("slot")).toInt(), 10000);
        // No timestamp was set, so the record is written with an empty timestamp string.
        QCOMPARE(object.value(QStringLiteral("timestamp")).toString(), QString());
        const QJsonArray channels = object.value(QStringLiteral("channels")).toArray();
        QCOMPARE(channels.size(), 9);
        for (int i = 0; i < channels.size(); ++i) {
            const QJsonObject channel = channels.at(i).toObject();
            const int number = 21 + i;
            QCOMPARE(channel.value(QStringLiteral("number")).toInt(), number);
            // Exact comparison: the text must read back to the very same double.
            QVERIFY(channel.value(QStringLiteral("value")).toDouble() ==
                    record.values[static_cast<std::size_t>(number)]);
        }
        // Index 7 is channel 28 (21 + 7) and index 8 is channel 29.
        QCOMPARE(channels.at(7).toObject().value(QStringLiteral("caption")).toString(),
                 QStringLiteral("Batt Voltage"));
        QCOMPARE(channels.at(8).toObject().value(QStringLiteral("unit")).toString(),
                 QStringLiteral("d"));
        QVERIFY(out.find("\"value\":0.30000000000000004}") != std::string::npos);
    }
};

// No application object is created, because these checks call the writer functions directly.
QTEST_APPLESS_MAIN(TestJsonLinesWriter)
#include "test_json_lines_writer.moc"
