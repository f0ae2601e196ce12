// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built vantorel-decode on logs built for each case and compares what
// it writes byte for byte.
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tools/kiss_log_builder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace vantorel::tools;

namespace {

using vantorel::testsupport::ProgramRun;
using vantorel::testsupport::readFile;
using vantorel::testsupport::writeFile;

// Runs the built vantorel-decode with the given arguments and returns its exit code and both
// output streams. The optional prepare callback can configure the QProcess before it starts, for
// example standard input or output files, the environment, or code run in the child.
ProgramRun decode(const QStringList& arguments,
                  const std::function<void(QProcess&)>& prepare = {}) {
    return vantorel::testsupport::runProgram(QStringLiteral(VANTOREL_DECODE_PATH), arguments,
                                             prepare);
}

// Copies with an explicit size, so NUL bytes inside the text and everything after them are kept.
QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The line the reader lists for a data frame: the information field is frame
// positions 18.., and the frame count is the closing FEND's position.
QByteArray hexLine(const QByteArray& timestamp, const std::string& information) {
    // The count field is the information length plus 18. For UnknownPacket's four bytes this gives
    // "timestamp | 22 | 01 42 00 01 \n": each byte is two uppercase hex digits followed by a
    // space, including the last byte.
    QByteArray line =
        timestamp + " | " + QByteArray::number(qsizetype(information.size()) + 18) + " | ";
    for (const char byte : information) {
        line += QByteArray(1, byte).toHex().toUpper() + ' ';
    }
    return line + '\n';
}

// The header has the utc column and then 21 channel captions, each followed by ';', and ends with
// CRLF, the same shape as every record line.
const QByteArray CsvHeader =
    "utc;BC1 Voltage;BC2 Voltage;BC3 Voltage;Current #1;Solar Current;Current #2;Batt Voltage;"
    "Booster Curr;Status CUBE;Battery Curr;CS Curr;3V3 CA Curr;5V CA Curr;Antenna Curr;HDRM Curr;"
    "Conv1 Temp;Conv2 Temp;Conv3 Temp;Batt Temp;Cause Reset;Battery mode;\r\n";

// A CSV record line with "0.00" in every channel not named.
QByteArray csvLine(const QByteArray& timestamp, const std::map<int, QByteArray>& values) {
    QByteArray line = timestamp + ';';
    // Channels 0 to 20 inclusive give 21 fields. Each is followed by ';', so a record line ends in
    // ";\r\n" just like the header.
    for (int channel = 0; channel <= 20; ++channel) {
        const auto found = values.find(channel);
        line += (found == values.end() ? QByteArray("0.00") : found->second) + ';';
    }
    return line + "\r\n";
}

const QByteArray FirstStamp = "2015-07-13 12:34:56 UTC";
// Latin-1, no ";" after the field.
const QByteArray SecondStamp = "Z\xFCrich 2015-07-14 01:02:03 UTC";

// The CSV lines built below expect channel 0 as "4.12" (JSON 4.123), channels 3 and 14 unchanged,
// and the three temperature bytes as 25.00, 128.00 and -1.00 in channels 15 to 17.
EpsFields epsA() {
    EpsFields fields;
    fields.words[0] = 4123;
    fields.words[3] = 1000;
    fields.words[14] = 65535;
    fields.temperatures = {0x19, 0x80, 0xFF};
    return fields;
}

// Word 6 of 4125 appears in the CSV as "4.13" in channel 6.
EpsFields epsB() {
    EpsFields fields;
    fields.words[6] = 4125;
    return fields;
}

// 0xC0DB is 49371 and reads as 49.37 in the CSV and 49.371 in the JSON. The temperature bytes 0xC0
// and 0xDB are expected as -64.00 and -37.00.
EpsFields epsC() {
    EpsFields fields;
    fields.words[0] = 0xC0DB; // both KISS specials in one word: escaped in the log
    fields.temperatures = {0xC0, 0xDB, 0x00};
    return fields;
}

// In the JSON this record reads as 100 * 3.3 / 1023 in channel 21 and as 255.99609375 (65535 /
// 256) in channel 29.
RadioFields radioA() {
    RadioFields fields;
    fields.words[0] = 100;
    fields.words[8] = 65535;
    return fields;
}

// The explicit length keeps the NUL byte. The program lists this frame in the hex dump and reports
// it as a frame of unknown type, but stores no record for it.
const std::string UnknownPacket = std::string("\x01\x42\x00\x01", 4);

// The leading newline places a blank line between an error message and the usage text. --help
// prints the usage without it, so the help test compares from the second character.
const QByteArray UsageLine =
    "\nUsage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] [--report FORMAT] FILE...\n";

// Uses lstat so that a symbolic link reports itself rather than its target. A path that cannot be
// examined gives 0.
mode_t fileTypeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT
                                                                      : mode_t{0};
}

// Every name in directory, hidden ones too.
QStringList entriesOf(const QString& directory) {
    // Hidden names are included so that a leftover temporary file such as ".out.json.*.tmp" makes
    // the listing differ from what a test expects.
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot);
}

} // namespace

// Every test runs the real program. initTestCase builds two logs and the hex dump, CSV and counts
// expected for them once, and most tests compare the program's output against these shared values.
class TestVantorelDecode final : public QObject {
    Q_OBJECT

private slots:
    // The built program must exist, and the temporary folder must be usable, before any log is
    // written into it.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::exists(QStringLiteral(VANTOREL_DECODE_PATH)));

        KissLogBuilder first;
        // Text after the ';' in a timestamp frame does not appear in the outputs: every expected
        // line below uses FirstStamp without the frequency.
        first.timestamp(std::string(FirstStamp.constData()) + ";437.505 MHz")
            .eps(epsA())
            .radio(radioA())
            .status(3600);
        QVERIFY(writeFile(path("first.kss"), first.bytes()));

        // Its first frame comes before any timestamp frame of its own.
        KissLogBuilder second;
        // The second file starts with an EPS frame before any timestamp frame of its own. Its
        // expected line carries FirstStamp, so the last timestamp of the first file is used for
        // it.
        second.eps(epsB())
            .timestamp(std::string(SecondStamp.constData(), SecondStamp.size()))
            .eps(epsC())
            .data(UnknownPacket);
        QVERIFY(writeFile(path("second.kss"), second.bytes()));

        // One line per data frame in reading order, six in all. Timestamp frames get no line of
        // their own.
        m_hexDump = hexLine(FirstStamp, epsInformationField(epsA())) +
                    hexLine(FirstStamp, radioInformationField(radioA())) +
                    hexLine(FirstStamp, statusInformationField(3600)) +
                    hexLine(FirstStamp, epsInformationField(epsB())) +
                    hexLine(SecondStamp, epsInformationField(epsC())) +
                    hexLine(SecondStamp, UnknownPacket);
        // Only EPS records become CSV rows, so the Radio and Status frames of the first file add
        // nothing here.
        m_csv = CsvHeader +
                csvLine(FirstStamp, {{0, "4.12"},
                                     {3, "1000.00"},
                                     {14, "65535.00"},
                                     {15, "25.00"},
                                     {16, "128.00"},
                                     {17, "-1.00"}}) +
                csvLine(FirstStamp, {{6, "4.13"}}) +
                csvLine(SecondStamp, {{0, "49.37"}, {15, "-64.00"}, {16, "-37.00"}});
        // The counts, then the reading report of the one file that met anything.
        m_counts = "EPS: 3 | Radio: 1 | Status: 1\n" + QFile::encodeName(path("second.kss")) +
                   ": 1 frame of unknown type\n";
    }

    void hexDumpAcrossFiles() {
        const ProgramRun run =
            decode({QStringLiteral("--hexdump"), path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, m_hexDump);
        QCOMPARE(run.standardError, m_counts);
    }

    // With no output chosen, standard output stays empty but the counts and the report still go to
    // standard error.
    void noOutputsOnlyCounts() {
        const ProgramRun run = decode({path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, QByteArray());
        QCOMPARE(run.standardError, m_counts);
    }

    void csvToFileAndStandardOutput() {
        const QString csvPath = path("out/selection.csv");
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("out")));
        ProgramRun run =
            decode({QStringLiteral("--csv"), csvPath, path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, QByteArray());
        QCOMPARE(readFile(csvPath), m_csv);
        // The output folder must hold only the finished CSV, with no temporary file left beside
        // it.
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("selection.csv")});

        // "--csv=-" is the form with '=' and sends the same CSV to standard output.
        run = decode({QStringLiteral("--csv=-"), path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, m_csv);
    }

    // Slots are numbered per kind and keep counting across files, so the EPS records are slots 1,
    // 2 and 3 while Radio and Status each get slot 1.
    void jsonLinesInDecodeOrder() {
        const QString jsonPath = path("records.json");
        const ProgramRun run =
            decode({QStringLiteral("--json"), jsonPath, QStringLiteral("--hexdump"),
                    path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, m_hexDump);

        const QByteArray text = readFile(jsonPath);
        QVERIFY(text.endsWith('\n'));
        // The Latin-1 timestamp comes out as UTF-8.
        QVERIFY(text.contains("\"Z\xC3\xBCrich 2015-07-14 01:02:03 UTC\""));
        const QList<QByteArray> lines = text.trimmed().split('\n');
        // Five lines are expected: three EPS records, one Radio and one Status. The unknown packet
        // stores nothing.
        QCOMPARE(lines.size(), 5);

        struct Expected {
            const char* kind;
            int slot;
            QString timestamp;
            int channels;
        };
        const QString first = QString::fromLatin1(FirstStamp);
        const QString second = QString::fromLatin1(SecondStamp);
        // Records carry 21, 9 and 2 channels for EPS, Radio and Status, matching the channel
        // numbers 0 to 20, 21 to 29 and 30 to 31.
        const Expected expected[] = {{"EPS", 1, first, 21},
                                     {"Radio", 1, first, 9},
                                     {"Status", 1, first, 2},
                                     {"EPS", 2, first, 21},
                                     {"EPS", 3, second, 21}};
        QList<QJsonObject> objects;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QJsonParseError error{};
            const QJsonObject object = QJsonDocument::fromJson(lines[i], &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(object.value(QStringLiteral("kind")).toString(),
                     QString::fromLatin1(expected[i].kind));
            QCOMPARE(object.value(QStringLiteral("slot")).toInt(), expected[i].slot);
            QCOMPARE(object.value(QStringLiteral("timestamp")).toString(), expected[i].timestamp);
            QCOMPARE(object.value(QStringLiteral("channels")).toArray().size(),
                     expected[i].channels);
            objects << object;
        }

        const auto channel = [&](int line, int index) {
            return objects[line].value(QStringLiteral("channels")).toArray().at(index).toObject();
        };
        const auto value = [&](int line, int index) {
            return channel(line, index).value(QStringLiteral("value")).toDouble();
        };
        // Full precision, not the two-decimal text of the CSV.
        QVERIFY(value(0, 0) == 4.123);
        // Index 17 is the third temperature byte, 0xFF, which reads as -1.0. Index 18 was never
        // set, so it reads as 0.
        QVERIFY(value(0, 17) == -1.0);
        QVERIFY(value(0, 18) == 0.0);
        QVERIFY(value(1, 0) == 100 * 3.3 / 1023);
        // Channel 27 (index 6) of radioA holds a zero word, which reads as -50.0.
        QVERIFY(value(1, 6) == -50.0);
        QVERIFY(value(1, 8) == 255.99609375);
        QVERIFY(value(2, 0) == 3600.0);
        QVERIFY(value(4, 0) == 49.371);
        QCOMPARE(channel(1, 0).value(QStringLiteral("number")).toInt(), 21);
        QCOMPARE(channel(1, 7).value(QStringLiteral("caption")).toString(),
                 QStringLiteral("Batt Voltage"));
        QCOMPARE(channel(1, 7).value(QStringLiteral("unit")).toString(), QStringLiteral("V"));
        QCOMPARE(channel(2, 1).value(QStringLiteral("number")).toInt(), 31);
        QCOMPARE(channel(2, 1).value(QStringLiteral("unit")).toString(), QStringLiteral(" "));
    }

    // With JSON and the hex dump both on standard output, each frame's hex line comes right before
    // the JSON record it produced. That gives six lines, and splitting them yields seven parts
    // because the text ends with a newline.
    void outputsShareStandardOutput() {
        ProgramRun run =
            decode({QStringLiteral("--json=-"), QStringLiteral("--hexdump"), path("first.kss")});
        QCOMPARE(run.exitCode, 0);
        // Each frame's line, then the record it stored.
        const QList<QByteArray> hexLines = m_hexDump.split('\n');
        const QList<QByteArray> lines = run.standardOutput.split('\n');
        QCOMPARE(lines.size(), 7);
        const char* kinds[] = {"EPS", "Radio", "Status"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(lines[2 * i], hexLines[i]);
            QVERIFY(lines[2 * i + 1].startsWith(
                QByteArray(QByteArray("{\"kind\":\"") + kinds[i] + '"')));
        }

        // The CSV after the hex dump.
        run = decode({QStringLiteral("--csv=-"), QStringLiteral("--hexdump"), path("first.kss")});
        QCOMPARE(run.exitCode, 0);
        // The hex dump of first.kss alone is everything before epsB's line, which is the first
        // line from second.kss.
        const QByteArray firstFileHexDump =
            m_hexDump.left(m_hexDump.indexOf(hexLine(FirstStamp, epsInformationField(epsB()))));
        // With the CSV on standard output it comes after the whole hex dump. From first.kss only
        // the header and the first EPS row appear: the search for "\r\n" starts past the header,
        // and adding 2 keeps the CRLF itself.
        QCOMPARE(run.standardOutput,
                 firstFileHexDump + m_csv.left(m_csv.indexOf("\r\n", CsvHeader.size()) + 2));
    }

    // A timestamp frame may carry any bytes: its control characters are "?" in
    // the hex dump and the CSV, so a line stays one line and nothing reaches
    // the terminal; JSON escapes them and keeps every byte.
    void controlCharactersInTimestamps_data() {
        QTest::addColumn<QByteArray>("timestamp");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("line feed")
            << QByteArray("2015-07-13\n12:34:56 UTC") << QByteArray("2015-07-13?12:34:56 UTC");
        QTest::newRow("CR LF") << QByteArray("2015-07-13 12:34:56 UTC\r\n")
                               << QByteArray("2015-07-13 12:34:56 UTC??");
        // The length of 15 keeps the NUL and the text after it.
        QTest::newRow("NUL") << QByteArray("2015-07-13\0 UTC", 15) << QByteArray("2015-07-13? UTC");
        QTest::newRow("a terminal's clear screen and DEL")
            << QByteArray("\x1B[2J\x1B[H UTC\x7F") << QByteArray("?[2J?[H UTC?");
        QTest::newRow("Latin-1 stays")
            << QByteArray("Z\xFCrich \xA0 UTC") << QByteArray("Z\xFCrich \xA0 UTC");
    }

    // The same log is decoded to all three outputs at once, so one run checks both the replaced
    // form (hex dump and CSV) and the escaped form (JSON).
    void controlCharactersInTimestamps() {
        QFETCH(QByteArray, timestamp);
        QFETCH(QByteArray, shown);
        KissLogBuilder log;
        log.timestamp(timestamp.toStdString()).eps(epsB());
        const QString logPath = path("controls.kss");
        QVERIFY(writeFile(logPath, log.bytes()));
        const QString csvPath = path("controls.csv");
        const QString jsonPath = path("controls.json");
        const ProgramRun run = decode({QStringLiteral("--hexdump"), QStringLiteral("--csv"),
                                       csvPath, QStringLiteral("--json"), jsonPath, logPath});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, hexLine(shown, epsInformationField(epsB())));
        QCOMPARE(readFile(csvPath), CsvHeader + csvLine(shown, {{6, "4.13"}}));
        const QByteArray json = readFile(jsonPath);
        // A single newline means a line feed in the timestamp was escaped inside the JSON string
        // and did not split the record.
        QCOMPARE(json.count('\n'), 1);
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Reading the timestamp back with fromLatin1 shows that the JSON kept every original byte,
        // controls included, rather than the '?' text.
        QCOMPARE(object.value(QStringLiteral("timestamp")).toString(),
                 QString::fromLatin1(timestamp));
    }

    // Outputs that name an input or each other: refused before anything is
    // read or written. Names are relative to the test's folder; "@" stands for
    // the folder itself.
    void hostileOutputs_data() {
        // standardInput names a file given to the program as its standard input. standardOutput
        // names a file its standard output is appended to. message is the expected start of the
        // error after "vantorel-decode: ".
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("standardInput");
        QTest::addColumn<QString>("standardOutput");
        QTest::addColumn<QByteArray>("message");
        const auto list = [](std::initializer_list<const char*> items) {
            QStringList result;
            for (const char* item : items) {
                result << QString::fromUtf8(item);
            }
            return result;
        };
        QTest::newRow("csv onto the input")
            << list({"--csv", "hostile/pass.kss", "hostile/pass.kss"}) << QString() << QString()
            << QByteArray("--csv '@/hostile/pass.kss' is the input '@/hostile/pass.kss'");
        // The refusal quotes the output name as it was given, with "./" in it, so the program
        // recognizes the same file even when the text of the two names differs.
        QTest::newRow("json onto the input by another name")
            << list({"--json", "hostile/./pass.kss", "hostile/pass.kss"}) << QString() << QString()
            << QByteArray("--json '@/hostile/./pass.kss' is the input");
        // When there are several inputs the message names the input that matched, not the first
        // one, and ends by saying that input would be overwritten.
        QTest::newRow("onto the second of two inputs")
            << list({"--csv", "hostile/hard.kss", "first.kss", "hostile/pass.kss"}) << QString()
            << QString()
            << QByteArray(
                   "--csv '@/hostile/hard.kss' is the input '@/hostile/pass.kss': it would be "
                   "overwritten\n");
        QTest::newRow("hard link to the input")
            << list({"--csv", "hostile/hard.kss", "hostile/pass.kss"}) << QString() << QString()
            << QByteArray("--csv '@/hostile/hard.kss' is the input");
        QTest::newRow("symbolic link to the input")
            << list({"--json", "hostile/link.kss", "hostile/pass.kss"}) << QString() << QString()
            << QByteArray("--json '@/hostile/link.kss' is the input");
        QTest::newRow("the input read from standard input")
            << list({"--csv", "hostile/pass.kss", "-"}) << QStringLiteral("hostile/pass.kss")
            << QString() << QByteArray("--csv '@/hostile/pass.kss' is the input standard input");
        // hostile/out does not exist yet, so the two names cannot be matched by an existing file;
        // the duplicate must still be found.
        QTest::newRow("same new path twice")
            << list({"--csv", "hostile/out", "--json", "hostile/out", "first.kss"}) << QString()
            << QString() << QByteArray("--csv and --json name the same file '@/hostile/out'");
        // hostile/sub exists, so "sub/../out" names the same new file as "out".
        QTest::newRow("one new file by two names")
            << list({"--csv", "hostile/out", "--json", "hostile/sub/../out", "first.kss"})
            << QString() << QString() << QByteArray("--csv and --json name the same file");
        QTest::newRow("one existing file by two names")
            << list({"--csv", "hostile/earlier.csv", "--json", "hostile/earlier-link.csv",
                     "first.kss"})
            << QString() << QString() << QByteArray("--csv and --json name the same file");
        // Standard output redirected to a file is an output too.
        QTest::newRow("csv onto the hex dump's file")
            << list({"--hexdump", "--csv", "hostile/earlier.csv", "first.kss"}) << QString()
            << QStringLiteral("hostile/earlier.csv")
            << QByteArray("--csv '@/hostile/earlier.csv' is standard output as well");
        // Standard output goes to earlier.csv, and the JSON names it through the symbolic link, so
        // the program must resolve the link to see the clash.
        QTest::newRow("json by a link onto the file of the CSV on standard output")
            << list({"--csv", "-", "--json", "hostile/earlier-link.csv", "first.kss"}) << QString()
            << QStringLiteral("hostile/earlier.csv")
            << QByteArray("--json '@/hostile/earlier-link.csv' is standard output as well");
        QTest::newRow("both to standard output")
            << list({"--csv", "-", "--json", "-", "first.kss"}) << QString() << QString()
            << QByteArray("--csv and --json cannot both write to standard output");
    }

    // The folder is rebuilt for each row: a copy of first.kss, a hard link and a symbolic link to
    // it, and an earlier CSV with a symbolic link of its own. The symbolic links are relative to
    // the folder.
    void hostileOutputs() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, standardInput);
        QFETCH(QString, standardOutput);
        QFETCH(QByteArray, message);
        const QString folder = path("hostile");
        QDir(folder).removeRecursively();
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("hostile/sub")));
        const QByteArray log = readFile(path("first.kss"));
        QVERIFY(writeFile(path("hostile/pass.kss"), log));
        QVERIFY(writeFile(path("hostile/earlier.csv"), "earlier\r\n"));
        QCOMPARE(::link(QFile::encodeName(path("hostile/pass.kss")).constData(),
                        QFile::encodeName(path("hostile/hard.kss")).constData()),
                 0);
        QVERIFY(QFile::link(QStringLiteral("pass.kss"), path("hostile/link.kss")));
        QVERIFY(QFile::link(QStringLiteral("earlier.csv"), path("hostile/earlier-link.csv")));
        // This listing is taken before the run, so that any file created or removed by a refused
        // run shows up as a difference.
        const QStringList before = entriesOf(folder);

        // Arguments with a '/' or ending in .kss become paths in the test folder. Options and "-"
        // are left as they are.
        for (QString& argument : arguments) {
            if (argument.contains(u'/') || argument.endsWith(QStringLiteral(".kss"))) {
                argument = path(argument);
            }
        }
        const ProgramRun run = decode(arguments, [&](QProcess& process) {
            if (!standardInput.isEmpty()) {
                process.setStandardInputFile(path(standardInput));
            }
            if (!standardOutput.isEmpty()) {
                // The file is opened in append mode, so earlier.csv keeps its content unless the
                // program writes to it. The content check below depends on this.
                process.setStandardOutputFile(path(standardOutput), QIODevice::Append);
            }
        });
        // Exit code 2 is used for refusals that happen before any reading, the same code as usage
        // errors.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.standardOutput, QByteArray());
        const QByteArray expected =
            "vantorel-decode: " + message.replace('@', QFile::encodeName(m_dir.path()));
        QVERIFY2(run.standardError.startsWith(expected), run.standardError.constData());
        QVERIFY2(run.standardError.contains(UsageLine), run.standardError.constData());
        QCOMPARE(readFile(path("hostile/pass.kss")), log);
        QCOMPARE(readFile(path("hostile/earlier.csv")), QByteArray("earlier\r\n"));
        QCOMPARE(entriesOf(folder), before);
        // The symbolic link must still be a link and must not have been replaced by a regular
        // file.
        QCOMPARE(fileTypeOf(path("hostile/link.kss")), mode_t{S_IFLNK});
    }

    // Outputs that are not plain files: a link is followed and stays a link; a
    // device or FIFO is written in place and stays what it was.
    void outputsThatAreNotPlainFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link to an earlier CSV") << QStringLiteral("link");
        QTest::newRow("symbolic link to a link to a new name") << QStringLiteral("dangling link");
        QTest::newRow("character device") << QStringLiteral("device");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
    }

    // Each row places a different kind of file at out.csv. written is where the CSV text should
    // end up, which for a link is the file at the end of the chain.
    void outputsThatAreNotPlainFiles() {
        QFETCH(QString, kind);
        const QString folder = path("special");
        QDir(folder).removeRecursively();
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("special/real")));
        const QString output = path("special/out.csv");
        const QByteArray outputName = QFile::encodeName(output);
        QString written = output; // where the CSV should end up
        int fifoReader = -1;
        if (kind == QStringLiteral("link")) {
            QVERIFY(writeFile(path("special/real/earlier.csv"), "earlier\r\n"));
            QVERIFY(QFile::link(QStringLiteral("real/earlier.csv"), output));
            written = path("special/real/earlier.csv");
        } else if (kind == QStringLiteral("dangling link")) {
            // out.csv points to real/middle.csv, which points to new.csv in real/. new.csv does
            // not exist, so the CSV has to be created at the end of a chain of two links.
            QVERIFY(QFile::link(QStringLiteral("real/middle.csv"), output));
            QVERIFY(QFile::link(QStringLiteral("new.csv"), path("special/real/middle.csv")));
            written = path("special/real/new.csv");
        } else if (kind == QStringLiteral("device")) {
            // The null device's numbers, in the test's own folder.
            if (::mknod(outputName.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                // mknod for a character device usually needs root, so without that right this row
                // is skipped rather than failed.
                QSKIP("device nodes cannot be made here (not root)");
            }
        } else {
            QCOMPARE(::mkfifo(outputName.constData(), 0600), 0);
            // Opened first, so the program's open does not wait; the CSV is
            // far smaller than the pipe's buffer.
            fifoReader = ::open(outputName.constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(fifoReader >= 0);
        }
        // The file type recorded before the run must be the same after it: a link, a device or a
        // FIFO must not have been replaced by a renamed regular file.
        const mode_t typeBefore = fileTypeOf(output);

        const ProgramRun run =
            decode({QStringLiteral("--csv"), output, path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(fileTypeOf(output), typeBefore);
        if (fifoReader >= 0) {
            // The buffer is 100 bytes larger than the expected CSV, so any extra output would make
            // the comparison fail. One read is enough because the program has already exited and
            // the CSV fits in the pipe's buffer.
            QByteArray received(m_csv.size() + 100, '\0');
            const ssize_t got = ::read(fifoReader, received.data(), received.size());
            ::close(fifoReader);
            QCOMPARE(received.left(got), m_csv);
        } else if (kind != QStringLiteral("device")) {
            QCOMPARE(readFile(written), m_csv);
        }
        // No temporary file left anywhere, and nothing made beside a device.
        QStringList expected{QStringLiteral("out.csv"), QStringLiteral("real")};
        QCOMPARE(entriesOf(folder), expected);
    }

    // A run interrupted while it writes a large output: its unfinished files
    // are removed, the earlier outputs stay, and it ends by the signal.
    void signalsRemoveUnfinishedOutputs_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // Both outputs first hold earlier content, and the input is a FIFO, so the program stays busy
    // and waits for more input while its temporary files grow. The signal therefore arrives in the
    // middle of writing.
    void signalsRemoveUnfinishedOutputs() {
        QFETCH(int, signalNumber);
        const QString folder = path("interrupted");
        QDir(folder).removeRecursively();
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("interrupted")));
        const QString csvPath = path("interrupted/out.csv");
        const QString jsonPath = path("interrupted/out.json");
        const QString fifoPath = path("interrupted/live.kss");
        QVERIFY(writeFile(csvPath, "earlier csv\r\n"));
        QVERIFY(writeFile(jsonPath, "{\"earlier\":true}\n"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);

        // A log that never ends: the program reads what comes and waits for more.
        QProcess process;
        process.setProgram(QStringLiteral(VANTOREL_DECODE_PATH));
        process.setArguments({QStringLiteral("--csv"), csvPath, QStringLiteral("--json"), jsonPath,
                              QStringLiteral("--hexdump"), fifoPath});
        // The hex dump goes to the null device, so a full output pipe cannot stop the program
        // before the JSON temporary file grows.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start();
        QVERIFY(process.waitForStarted());
        QFile fifo(fifoPath);
        // Opening a FIFO for writing blocks until a reader opens it, and the program opens it as
        // its input. The FIFO stays open for writing until after the kill, so the program never
        // reaches the end of its input.
        QVERIFY(fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        KissLogBuilder log;
        log.timestamp("2015-07-13 12:00:00 UTC");
        // 40000 EPS frames give enough JSON for its temporary file to pass 1 MiB.
        for (int i = 0; i < 40000; ++i) {
            log.eps(epsA());
        }
        const std::string bytes = log.bytes();
        QCOMPARE(fifo.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));

        // Wait until the JSON output is being written: megabytes in its
        // temporary file.
        const auto temporaryJsonSize = [&] {
            // Returns the size of the first temporary JSON file found, or -1 while there is none.
            for (const QFileInfo& entry : QDir(folder).entryInfoList(
                     {QStringLiteral(".out.json.*.tmp")}, QDir::Files | QDir::Hidden)) {
                return entry.size();
            }
            return qint64(-1);
        };
        // Waits at most 600 times 50 ms, about 30 seconds, for the temporary file to reach 1 MiB.
        for (int wait = 0; wait < 600 && temporaryJsonSize() < (qint64(1) << 20); ++wait) {
            QThread::msleep(50);
        }
        QVERIFY2(temporaryJsonSize() >= (qint64(1) << 20), "no output was being written");
        // Exactly one temporary CSV file exists at this point. After the signal, the listing below
        // must show that it is gone.
        QVERIFY(QDir(folder)
                    .entryList({QStringLiteral(".out.csv.*.tmp")}, QDir::Files | QDir::Hidden)
                    .size() == 1);

        QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
        QVERIFY(process.waitForFinished(30000));
        fifo.close();
        // A crash exit whose code equals the signal number shows that the process ended by that
        // signal and did not exit normally after cleaning up.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), signalNumber);
        // Both temporary files are gone, and the two earlier outputs keep their earlier content.
        QCOMPARE(entriesOf(folder),
                 (QStringList{QStringLiteral("live.kss"), QStringLiteral("out.csv"),
                              QStringLiteral("out.json")}));
        QCOMPARE(readFile(csvPath), QByteArray("earlier csv\r\n"));
        QCOMPARE(readFile(jsonPath), QByteArray("{\"earlier\":true}\n"));
    }

    // A reader of standard output that goes away (head, a pager quit early)
    // ends that output alone: the other outputs are completed as ever, no
    // temporary file stays, and the status and one line say what happened.
    // With nothing else to write, the reading stops. Here the reader has gone
    // before the program writes anything.
    void readerOfStandardOutputGone_data() {
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("filesWritten");
        QTest::newRow("hex dump beside CSV and JSON files")
            << QStringList{QStringLiteral("--hexdump"), QStringLiteral("--csv"),
                           QStringLiteral("@.csv"), QStringLiteral("--json"),
                           QStringLiteral("@.json")}
            << QByteArray("standard output was closed by its reader; 9001 lines not written")
            << true;
        QTest::newRow("JSON on standard output beside the CSV")
            << QStringList{QStringLiteral("--json"), QStringLiteral("-"), QStringLiteral("--csv"),
                           QStringLiteral("@.csv")}
            << QByteArray("standard output was closed by its reader; 9001 lines not written")
            << true;
        // With standard output as the only output there is nothing left to do, so the program
        // stops reading and no file appears in the folder.
        QTest::newRow("hex dump alone")
            << QStringList{QStringLiteral("--hexdump")}
            << QByteArray("standard output was closed by its reader; reading stopped, as nothing "
                          "else was left to write")
            << false;
    }

    void readerOfStandardOutputGone() {
        QFETCH(QStringList, outputs);
        QFETCH(QByteArray, message);
        QFETCH(bool, filesWritten);
        // More hex dump than one block of standard output, so that the
        // reading would have more to do after the first write.
        const QString log = path("gone.kss");
        // The large log is built once and reused by the later rows.
        if (!QFile::exists(log)) {
            KissLogBuilder builder;
            builder.timestamp("2015-07-13 12:00:00 UTC").radio(radioA());
            for (int i = 0; i < 9000; ++i) {
                builder.eps(epsA());
            }
            QVERIFY(writeFile(log, builder.bytes()));
        }
        const QString folder = path("gone");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString out = folder + u"/out";
        for (QString& output : outputs) {
            output.replace(u'@', out);
        }
        // The read end is closed before the program starts, so its first write to standard output
        // finds no reader.
        int pipe[2];
        QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
        ::close(pipe[0]);
        const ProgramRun run = decode(outputs + QStringList{log}, [&](QProcess& process) {
            // dup2 gives the child a copy of the pipe's write end as standard output. That copy
            // does not carry O_CLOEXEC, so it survives the exec.
            process.setChildProcessModifier([&] { ::dup2(pipe[1], STDOUT_FILENO); });
        });
        ::close(pipe[1]);
        // A closed standard output makes the exit code 1, not 0, even though the files are
        // complete.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.startsWith(QByteArray("vantorel-decode: " + message + '\n')),
                 run.standardError.constData());
        if (!filesWritten) {
            QVERIFY(entriesOf(folder).isEmpty());
            return;
        }
        // The same as with a reader that read everything.
        const QString reference = path("gone-reference");
        QStringList referenceOutputs = outputs;
        for (QString& output : referenceOutputs) {
            output.replace(out, reference);
        }
        QCOMPARE(decode(referenceOutputs + QStringList{log}).exitCode, 0);
        QCOMPARE(readFile(out + u".csv"), readFile(reference + u".csv"));
        // 9001 newlines are the CSV header and 9000 EPS rows. The Radio record is not a CSV row.
        QCOMPARE(readFile(out + u".csv").count('\n'), 9001);
        if (outputs.contains(out + u".json")) {
            QCOMPARE(readFile(out + u".json"), readFile(reference + u".json"));
        }
        QStringList expected{QStringLiteral("out.csv")};
        if (outputs.contains(out + u".json")) {
            expected << QStringLiteral("out.json");
        }
        QCOMPARE(entriesOf(folder), expected);
    }

    void unreadableInputAmongGoodOnes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing file")
            << QStringLiteral("missing.kss") << QByteArray("No such file or directory");
        QTest::newRow("directory") << QStringLiteral("folder.kss") << QByteArray("Is a directory");
    }

    // folder.kss is a directory, so the "directory" row fails on opening rather than on reading.
    void unreadableInputAmongGoodOnes() {
        QFETCH(QString, name);
        QFETCH(QByteArray, reason);
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.kss"));
        const QString csvPath = path("among.csv");
        const ProgramRun run = decode({QStringLiteral("--hexdump"), QStringLiteral("--csv"),
                                       csvPath, path("first.kss"), path(name), path("second.kss")});
        // One unreadable input gives exit code 1, yet the hex dump and the CSV are the same as
        // without it.
        QCOMPARE(run.exitCode, 1);
        // The other files are read all the same, and the outputs written.
        QCOMPARE(run.standardOutput, m_hexDump);
        QCOMPARE(readFile(csvPath), m_csv);
        QVERIFY2(run.standardError.contains(QFile::encodeName(path(name))),
                 run.standardError.constData());
        QVERIFY2(run.standardError.contains(reason), run.standardError.constData());
        // The counts come last, after the error line.
        QVERIFY2(run.standardError.endsWith(QByteArray('\n' + m_counts)),
                 run.standardError.constData());
    }

    void unwritableOutput_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("csv into a missing directory")
            << QStringLiteral("--csv") << QStringLiteral("nowhere/out.csv")
            << QByteArray("No such file or directory");
        // first.kss is a regular file, so no path inside it can exist and the open fails with "Not
        // a directory".
        QTest::newRow("json below a regular file")
            << QStringLiteral("--json") << QStringLiteral("first.kss/out.json")
            << QByteArray("Not a directory");
        QTest::newRow("csv onto a directory")
            << QStringLiteral("--csv") << QStringLiteral("folder.kss")
            << QByteArray("Is a directory");
    }

    void unwritableOutput() {
        QFETCH(QString, option);
        QFETCH(QString, target);
        QFETCH(QByteArray, reason);
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.kss"));
        const ProgramRun run = decode({QStringLiteral("--hexdump"), option, path(target),
                                       path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 1);
        // The hex dump is still written in full although the CSV or JSON file could not be
        // written.
        QCOMPARE(run.standardOutput, m_hexDump);
        QVERIFY2(run.standardError.contains(QFile::encodeName(path(target))),
                 run.standardError.constData());
        QVERIFY2(run.standardError.contains(reason), run.standardError.constData());
        QVERIFY2(run.standardError.endsWith(QByteArray('\n' + m_counts)),
                 run.standardError.constData());
        // The failed output must not have disturbed first.kss, the file it tried to reach into.
        QVERIFY(QFileInfo(path("first.kss")).isFile());
    }

    // Forty EPS records give a CSV and a JSON output that are both larger than 2048 bytes.
    void failedWriteKeepsEarlierOutputs() {
        // Enough records that neither output fits under the file size limit
        // set for the child below, which fails the writes as a full disk would.
        KissLogBuilder log;
        log.timestamp("2015-07-13 12:00:00 UTC");
        for (int i = 0; i < 40; ++i) {
            log.eps(epsA());
        }
        QVERIFY(writeFile(path("forty.kss"), log.bytes()));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("kept")));
        const QString csvPath = path("kept/out.csv");
        const QString jsonPath = path("kept/out.json");
        QVERIFY(writeFile(csvPath, "earlier csv\r\n"));
        QVERIFY(writeFile(jsonPath, "{\"earlier\":true}\n"));

        const ProgramRun run = decode({QStringLiteral("--csv"), csvPath, QStringLiteral("--json"),
                                       jsonPath, path("forty.kss")},
                                      [](QProcess& process) {
                                          // The limit alone, as "ulimit -f" sets it.
                                          process.setChildProcessModifier([] {
                                              ::signal(SIGXFSZ, SIG_DFL);
                                              rlimit limit{};
                                              ::getrlimit(RLIMIT_FSIZE, &limit);
                                              // Only the soft limit is lowered. The hard limit is
                                              // kept as it was.
                                              limit.rlim_cur = 2048;
                                              ::setrlimit(RLIMIT_FSIZE, &limit);
                                          });
                                      });
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains(
                     QByteArray(QFile::encodeName(csvPath) + "': File too large")),
                 run.standardError.constData());
        QVERIFY2(run.standardError.contains(
                     QByteArray(QFile::encodeName(jsonPath) + "': File too large")),
                 run.standardError.constData());
        // The earlier contents stay, and only the two named files remain in the folder, with no
        // temporary file.
        QCOMPARE(readFile(csvPath), QByteArray("earlier csv\r\n"));
        QCOMPARE(readFile(jsonPath), QByteArray("{\"earlier\":true}\n"));
        QCOMPARE(QDir(path("kept")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("out.csv"), QStringLiteral("out.json")}));
    }

    // Without write permission on the folder, no new file can be created there, so the earlier CSV
    // cannot be replaced even though it could be written in place.
    void readOnlyDirectoryKeepsEarlierCsv() {
        if (::geteuid() == 0) {
            QSKIP("root writes into read-only directories");
        }
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("locked")));
        const QString csvPath = path("locked/out.csv");
        QVERIFY(writeFile(csvPath, "earlier\r\n"));
        QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner);
        const ProgramRun run = decode({QStringLiteral("--csv"), csvPath, path("first.kss")});
        // Write permission is given back so that the temporary folder can be removed at the end.
        QFile::setPermissions(path("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("Permission denied"), run.standardError.constData());
        QCOMPARE(readFile(csvPath), QByteArray("earlier\r\n"));
    }

    // Every write to /dev/full fails with ENOSPC, and the message names standard output.
    void standardOutputThatCannotBeWritten() {
        const ProgramRun run =
            decode({QStringLiteral("--hexdump"), path("first.kss")}, [](QProcess& process) {
                process.setStandardOutputFile(QStringLiteral("/dev/full"));
            });
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("standard output: No space left on device"),
                 run.standardError.constData());
    }

    void logsWithoutRecords_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("hexDump");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("empty file") << QByteArray() << QByteArray()
                                    << QByteArray("does not look like a KISS log (empty file)");
        // The 12 bytes are the four bytes before the text plus the eight of " garbage". None of
        // them is FEND (0xC0), so no frame is found.
        QTest::newRow("garbage without FEND")
            << QByteArray("\x01\x02\xDB\xDC garbage") << QByteArray()
            << QByteArray("does not look like a KISS log (no frame in 12 bytes)");
        // A log that holds only timestamp frames is read cleanly and gets no report line.
        QTest::newRow("timestamps only")
            << bytesOf(KissLogBuilder().timestamp("x UTC").bytes()) << QByteArray() << QByteArray();
        // With no timestamp frame, the hex line carries an empty timestamp.
        QTest::newRow("unknown packet only")
            << bytesOf(KissLogBuilder().data(UnknownPacket).bytes())
            << hexLine(QByteArray(), UnknownPacket) << QByteArray("1 frame of unknown type");
    }

    void logsWithoutRecords() {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, hexDump);
        QFETCH(QByteArray, report);
        QVERIFY(writeFile(path("norecords.kss"), log.toStdString()));
        const QString csvPath = path("norecords.csv");
        const QString jsonPath = path("norecords.json");
        const ProgramRun run =
            decode({QStringLiteral("--hexdump"), QStringLiteral("--csv"), csvPath,
                    QStringLiteral("--json"), jsonPath, path("norecords.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, hexDump);
        QCOMPARE(run.standardError,
                 "EPS: 0 | Radio: 0 | Status: 0\n" +
                     (report.isEmpty()
                          ? QByteArray()
                          : QFile::encodeName(path("norecords.kss")) + ": " + report + '\n'));
        // With no records, the CSV still gets its header, while the JSON output is an empty file.
        QCOMPARE(readFile(csvPath), CsvHeader);
        QCOMPARE(readFile(jsonPath), QByteArray());
    }

    // At most 10000 records per kind are stored. Three EPS frames more than that are written,
    // followed by one Radio frame.
    void packetsBeyondCapacityAreDroppedAndCounted() {
        constexpr int Capacity = 10000;
        KissLogBuilder log;
        log.timestamp("2015-07-13 12:00:00 UTC");
        for (int i = 0; i < Capacity + 3; ++i) {
            EpsFields fields;
            // Word 3 numbers the frames from 1, so the last stored EPS row must read 10000.00 in
            // channel 3.
            fields.words[3] = static_cast<std::uint16_t>(i + 1);
            log.eps(fields);
        }
        log.radio(radioA());
        QVERIFY(writeFile(path("full.kss"), log.bytes()));
        const QString csvPath = path("full.csv");
        const QString jsonPath = path("full.json");
        const ProgramRun run =
            decode({QStringLiteral("--hexdump"), QStringLiteral("--csv"), csvPath,
                    QStringLiteral("--json"), jsonPath, path("full.kss")});
        QCOMPARE(run.exitCode, 0);
        // Every frame is listed, stored or not.
        QCOMPARE(run.standardOutput.count('\n'), Capacity + 4);
        QCOMPARE(run.standardError, "EPS: 10000 | Radio: 1 | Status: 0\n"
                                    "Dropped at capacity (10000 records per kind): "
                                    "EPS: 3 | Radio: 0 | Status: 0\n" +
                                        QFile::encodeName(path("full.kss")) +
                                        ": 3 records dropped (tables full)\n");

        const QByteArray csv = readFile(csvPath);
        // The header and 10000 rows: the three EPS records past capacity never reach the CSV.
        QCOMPARE(csv.count('\n'), Capacity + 1);
        QVERIFY(csv.endsWith(";0.00;0.00;0.00;10000.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;"
                             "0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;\r\n"));

        const QList<QByteArray> lines = readFile(jsonPath).trimmed().split('\n');
        // 10000 EPS lines and then the Radio line, still in slot 1: a full EPS table does not
        // affect another kind.
        QCOMPARE(lines.size(), Capacity + 1);
        const QJsonObject lastEps = QJsonDocument::fromJson(lines[Capacity - 1]).object();
        QCOMPARE(lastEps.value(QStringLiteral("slot")).toInt(), Capacity);
        const QJsonObject radio = QJsonDocument::fromJson(lines[Capacity]).object();
        QCOMPARE(radio.value(QStringLiteral("kind")).toString(), QStringLiteral("Radio"));
        QCOMPARE(radio.value(QStringLiteral("slot")).toInt(), 1);
    }

    // The reading report after the counts: one line for a file that met
    // anything, nothing for a clean one; with --report json one object per
    // file. "@" in a line stands for the file's path.
    void readingReport_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("looksLikeKissLog");
        QTest::addColumn<QString>("countName");
        QTest::addColumn<qint64>("count");

        KissLogBuilder clean;
        clean.timestamp("2015-07-13 12:00:00 UTC").eps(epsA()).radio(radioA());
        const QByteArray cleanLog = bytesOf(clean.bytes());
        QTest::newRow("clean log") << cleanLog << QByteArray() << true
                                   << QStringLiteral("bytesOutsideFrames") << qint64(0);
        // The example of a damaged recording: junk before the first frame and
        // the last frame cut short.
        QTest::newRow("junk before, last frame cut off")
            << "abc" + cleanLog + bytesOf(KissLogBuilder().eps(epsB()).bytes()).chopped(1)
            << QByteArray("@: 3 bytes outside frames, 1 frame cut off") << true
            << QStringLiteral("framesCutOff") << qint64(1);
        // Written by hand: the builder escapes what it is given.
        const QByteArray badEscape =
            QByteArray("\xC0\x00", 2) + bytesOf(ax25Header()) + QByteArray("\x01\xB8\xDB\x41\xC0");
        QTest::newRow("stray bytes between frames, a bad escape")
            << cleanLog + "\x11\x22" + badEscape
            << QByteArray("@: 2 bytes outside frames, 1 bad escape") << true
            << QStringLiteral("badEscapes") << qint64(1);
        // A 300-byte body makes the frame longer than the reader accepts.
        QTest::newRow("frame too long")
            << cleanLog + bytesOf(KissLogBuilder().data("\x01\xB8" + std::string(300, 'x')).bytes())
            << QByteArray("@: 1 frame too long") << true << QStringLiteral("framesTooLong")
            << qint64(1);

        // A picture of noise, whose PNG data hold a FEND now and then.
        QImage noise(64, 64, QImage::Format_RGB32);
        // A fixed seed makes the noise, and so the PNG bytes, the same on every run.
        std::uint32_t state = 7;
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                state = state * 1103515245u + 12345u;
                noise.setPixel(x, y, state >> 8);
            }
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(noise.save(&buffer, "PNG"));
        // The PNG must contain a FEND byte, so the program finds frame boundaries and still has to
        // judge that the file is not a KISS log.
        QVERIFY(png.contains('\xC0'));
        // A line ending in '(' is checked only by its start and by ")\n" at its end, since the
        // reason inside the parentheses is not fixed here.
        QTest::newRow("a PNG picture") << png << QByteArray("@: does not look like a KISS log (")
                                       << false << QStringLiteral("bytes") << qint64(png.size());
    }

    void readingReport() {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, line);
        QFETCH(bool, looksLikeKissLog);
        QFETCH(QString, countName);
        QFETCH(qint64, count);
        const QString file = path("report.kss");
        QVERIFY(writeFile(file, log));
        line.replace('@', QFile::encodeName(file));

        ProgramRun run = decode({file});
        QCOMPARE(run.exitCode, 0);
        // The counts are the first line of standard error. The reading report is everything after
        // it.
        const qsizetype countsEnd = run.standardError.indexOf('\n') + 1;
        QVERIFY(run.standardError.startsWith("EPS: "));
        const QByteArray report = run.standardError.mid(countsEnd);
        if (line.isEmpty()) {
            QCOMPARE(report, QByteArray());
        } else if (line.endsWith('(')) {
            QVERIFY2(report.startsWith(line) && report.endsWith(")\n"), report.constData());
        } else {
            QCOMPARE(report, line + '\n');
        }

        // With --report json, standard error holds two lines: the counts, then one JSON object for
        // the one file.
        run = decode({QStringLiteral("--report"), QStringLiteral("json"), file});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> lines = run.standardError.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(lines[1], &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.value(QStringLiteral("file")).toString(), file);
        QCOMPARE(object.value(QStringLiteral("looksLikeKissLog")).toBool(), looksLikeKissLog);
        QCOMPARE(object.value(QStringLiteral("bytes")).toInteger(), log.size());
        QCOMPARE(object.value(countName).toInteger(), count);
        // The object always has 11 keys, so a key added or removed fails this check.
        QCOMPARE(object.size(), 11);
    }

    // "-" reads standard input: a pipe, or a live connection.
    void standardInput() {
        const QByteArray both = readFile(path("first.kss")) + readFile(path("second.kss"));
        QProcess process;
        process.setProgram(QStringLiteral(VANTOREL_DECODE_PATH));
        process.setArguments({QStringLiteral("--hexdump"), QStringLiteral("-")});
        process.start();
        QVERIFY(process.waitForStarted());
        // In two pieces, the second a while later, as a connection delivers.
        process.write(both.left(both.size() / 2 + 3));
        QVERIFY(process.waitForBytesWritten());
        QThread::msleep(100);
        process.write(both.mid(both.size() / 2 + 3));
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), m_hexDump);
        QCOMPARE(process.readAllStandardError(),
                 QByteArray("EPS: 3 | Radio: 1 | Status: 1\n"
                            "standard input: 1 frame of unknown type\n"));

        // JSON Lines of the piped logs to standard output, beside a file.
        const ProgramRun run = decode(
            {QStringLiteral("--json"), QStringLiteral("-"), path("first.kss"), QStringLiteral("-")},
            [&](QProcess& piped) { piped.setStandardInputFile(path("second.kss")); });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput.count('\n'), 5);
        QCOMPARE(run.standardError, m_counts.replace(QFile::encodeName(path("second.kss")),
                                                     QByteArray("standard input")));
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no arguments") << QStringList() << QByteArray("no KISS log given");
        QTest::newRow("no file") << QStringList{QStringLiteral("--hexdump")}
                                 << QByteArray("no KISS log given");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("a.kss")}
            << QByteArray("unknown option '--frobnicate'");
        QTest::newRow("csv without path")
            << QStringList{QStringLiteral("a.kss"), QStringLiteral("--csv")}
            << QByteArray("--csv needs a PATH");
        QTest::newRow("value given to hexdump")
            << QStringList{QStringLiteral("--hexdump=1"), QStringLiteral("a.kss")}
            << QByteArray("--hexdump takes no value");
        QTest::newRow("value given to help")
            << QStringList{QStringLiteral("--help=all")} << QByteArray("--help takes no value");
        QTest::newRow("standard input twice")
            << QStringList{QStringLiteral("-"), QStringLiteral("a.kss"), QStringLiteral("-")}
            << QByteArray("standard input '-' can be read only once");
        QTest::newRow("unknown report format")
            << QStringList{QStringLiteral("--report"), QStringLiteral("xml"),
                           QStringLiteral("a.kss")}
            << QByteArray("--report takes text or json, not 'xml'");
    }

    // Every usage error exits with code 2, writes nothing to standard output, and prints the
    // message followed by the usage text.
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const ProgramRun run = decode(arguments);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.standardOutput, QByteArray());
        QVERIFY2(run.standardError.startsWith(QByteArray("vantorel-decode: " + message + '\n')),
                 run.standardError.constData());
        QVERIFY2(run.standardError.contains(UsageLine), run.standardError.constData());
    }

    // Reading files maps no Qt library: loading them alone would cost every
    // run a few milliseconds of start-up. The loader's own account tells.
    void filesLoadNoQt() {
        // LD_DEBUG=libs makes the glibc dynamic loader print the libraries it looks up on standard
        // error. libstdc++ showing up proves that the trace is there, so the absence of libQt can
        // be trusted.
        const ProgramRun run = decode(
            {QStringLiteral("--csv"), path("no-qt.csv"), path("first.kss")}, [](QProcess& process) {
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
                process.setProcessEnvironment(environment);
            });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.standardError.contains("libstdc++"), run.standardError.constData());
        QVERIFY2(!run.standardError.contains("libQt"), run.standardError.constData());
    }

    void helpAndVersion() {
        ProgramRun run = decode({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        // Help starts directly with the usage line, without the leading newline of the error form.
        QVERIFY(run.standardOutput.startsWith(UsageLine.mid(1)));
        QVERIFY(run.standardOutput.contains("--json PATH"));
        QVERIFY(run.standardOutput.contains("A FILE\nof \"-\" is standard input"));
        // What happens to standard output, signals and the recording.
        QVERIFY(run.standardOutput.contains("A reader of standard output that goes away"));
        QVERIFY(run.standardOutput.contains("The recording never waits for standard output"));
        QVERIFY(run.standardOutput.contains("whatever signals\nfollow"));
        QVERIFY(run.standardOutput.contains("or -2, -3 ... added"));
        QCOMPARE(run.standardError, QByteArray());

        run = decode({QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        // The version line is built from the same VANTOREL_VERSION macro the program is built
        // with.
        QCOMPARE(run.standardOutput, QByteArray("vantorel-decode " VANTOREL_VERSION "\n"));
        QCOMPARE(run.standardError, QByteArray());
    }

private:
    // Both overloads resolve a name inside the temporary folder that every test uses.
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The temporary folder holding the logs and every output. It lives as long as the test object.
    QTemporaryDir m_dir;
    // Hex dump expected for first.kss followed by second.kss, set in initTestCase.
    QByteArray m_hexDump;
    QByteArray m_csv;
    // Counts and reading report expected on standard error for the two logs.
    QByteArray m_counts;
};

// The GUI-less main creates a core application object, without GUI support, for the QProcess runs.
QTEST_GUILESS_MAIN(TestVantorelDecode)
#include "test_vantorel_decode.moc"
