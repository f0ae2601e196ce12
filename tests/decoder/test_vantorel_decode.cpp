// Runs the built vantorel-decode on logs built for each case and compares what
// it writes byte for byte.
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tools/kiss_log_builder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

using namespace vantorel::tools;

namespace {

using vantorel::testsupport::ProgramRun;
using vantorel::testsupport::readFile;
using vantorel::testsupport::writeFile;

ProgramRun decode(const QStringList& arguments,
                  const std::function<void(QProcess&)>& prepare = {}) {
    return vantorel::testsupport::runProgram(QStringLiteral(VANTOREL_DECODE_PATH), arguments,
                                             prepare);
}

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The line the reader lists for a data frame: the information field is frame
// positions 18.., and the frame count is the closing FEND's position.
QByteArray hexLine(const QByteArray& timestamp, const std::string& information) {
    QByteArray line =
        timestamp + " | " + QByteArray::number(qsizetype(information.size()) + 18) + " | ";
    for (const char byte : information) {
        line += QByteArray(1, byte).toHex().toUpper() + ' ';
    }
    return line + '\n';
}

const QByteArray CsvHeader =
    "utc;BC1 Voltage;BC2 Voltage;BC3 Voltage;Current #1;Solar Current;Current #2;Batt Voltage;"
    "Booster Curr;Status CUBE;Battery Curr;CS Curr;3V3 CA Curr;5V CA Curr;Antenna Curr;HDRM Curr;"
    "Conv1 Temp;Conv2 Temp;Conv3 Temp;Batt Temp;Cause Reset;Battery mode;\r\n";

// A CSV record line with "0.00" in every channel not named.
QByteArray csvLine(const QByteArray& timestamp, const std::map<int, QByteArray>& values) {
    QByteArray line = timestamp + ';';
    for (int channel = 0; channel <= 20; ++channel) {
        const auto found = values.find(channel);
        line += (found == values.end() ? QByteArray("0.00") : found->second) + ';';
    }
    return line + "\r\n";
}

const QByteArray FirstStamp = "2015-07-13 12:34:56 UTC";
// Latin-1, no ";" after the field.
const QByteArray SecondStamp = "Z\xFCrich 2015-07-14 01:02:03 UTC";

EpsFields epsA() {
    EpsFields fields;
    fields.words[0] = 4123;
    fields.words[3] = 1000;
    fields.words[14] = 65535;
    fields.temperatures = {0x19, 0x80, 0xFF};
    return fields;
}

EpsFields epsB() {
    EpsFields fields;
    fields.words[6] = 4125;
    return fields;
}

EpsFields epsC() {
    EpsFields fields;
    fields.words[0] = 0xC0DB; // both KISS specials in one word: escaped in the log
    fields.temperatures = {0xC0, 0xDB, 0x00};
    return fields;
}

RadioFields radioA() {
    RadioFields fields;
    fields.words[0] = 100;
    fields.words[8] = 65535;
    return fields;
}

const std::string UnknownPacket = std::string("\x01\x42\x00\x01", 4);

} // namespace

class TestVantorelDecode final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::exists(QStringLiteral(VANTOREL_DECODE_PATH)));

        KissLogBuilder first;
        first.timestamp(std::string(FirstStamp.constData()) + ";437.505 MHz")
            .eps(epsA())
            .radio(radioA())
            .status(3600);
        QVERIFY(writeFile(path("first.kss"), first.bytes()));

        // Its first frame comes before any timestamp frame of its own.
        KissLogBuilder second;
        second.eps(epsB())
            .timestamp(std::string(SecondStamp.constData(), SecondStamp.size()))
            .eps(epsC())
            .data(UnknownPacket);
        QVERIFY(writeFile(path("second.kss"), second.bytes()));

        m_hexDump = hexLine(FirstStamp, epsInformationField(epsA())) +
                    hexLine(FirstStamp, radioInformationField(radioA())) +
                    hexLine(FirstStamp, statusInformationField(3600)) +
                    hexLine(FirstStamp, epsInformationField(epsB())) +
                    hexLine(SecondStamp, epsInformationField(epsC())) +
                    hexLine(SecondStamp, UnknownPacket);
        m_csv = CsvHeader +
                csvLine(FirstStamp, {{0, "4.12"},
                                     {3, "1000.00"},
                                     {14, "65535.00"},
                                     {15, "25.00"},
                                     {16, "128.00"},
                                     {17, "-1.00"}}) +
                csvLine(FirstStamp, {{6, "4.13"}}) +
                csvLine(SecondStamp, {{0, "49.37"}, {15, "-64.00"}, {16, "-37.00"}});
    }

    void hexDumpAcrossFiles() {
        const ProgramRun run =
            decode({QStringLiteral("--hexdump"), path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, m_hexDump);
        QCOMPARE(run.standardError, QByteArray("EPS: 3 | Radio: 1 | Status: 1\n"));
    }

    void noOutputsOnlyCounts() {
        const ProgramRun run = decode({path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, QByteArray());
        QCOMPARE(run.standardError, QByteArray("EPS: 3 | Radio: 1 | Status: 1\n"));
    }

    void csvToFileAndStandardOutput() {
        const QString csvPath = path("out/selection.csv");
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("out")));
        ProgramRun run =
            decode({QStringLiteral("--csv"), csvPath, path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, QByteArray());
        QCOMPARE(readFile(csvPath), m_csv);
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("selection.csv")});

        run = decode({QStringLiteral("--csv=-"), path("first.kss"), path("second.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, m_csv);
    }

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
        QCOMPARE(lines.size(), 5);

        struct Expected {
            const char* kind;
            int slot;
            QString timestamp;
            int channels;
        };
        const QString first = QString::fromLatin1(FirstStamp);
        const QString second = QString::fromLatin1(SecondStamp);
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
        QVERIFY(value(0, 17) == -1.0);
        QVERIFY(value(0, 18) == 0.0);
        QVERIFY(value(1, 0) == 100 * 3.3 / 1023);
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

    void everyOutputToStandardOutput() {
        const ProgramRun run = decode({QStringLiteral("--csv=-"), QStringLiteral("--json=-"),
                                       QStringLiteral("--hexdump"), path("first.kss")});
        QCOMPARE(run.exitCode, 0);
        // Each frame's line, then the record it stored; the CSV after everything.
        const QList<QByteArray> hexLines = m_hexDump.split('\n');
        const QList<QByteArray> lines = run.standardOutput.split('\n');
        QVERIFY(lines.size() > 6);
        const char* kinds[] = {"EPS", "Radio", "Status"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(lines[2 * i], hexLines[i]);
            QVERIFY(lines[2 * i + 1].startsWith(
                QByteArray(QByteArray("{\"kind\":\"") + kinds[i] + '"')));
        }
        QCOMPARE(run.standardOutput.mid(run.standardOutput.indexOf(CsvHeader)),
                 m_csv.left(m_csv.indexOf("\r\n", CsvHeader.size()) + 2));
    }

    void unreadableInputAmongGoodOnes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing file")
            << QStringLiteral("missing.kss") << QByteArray("No such file or directory");
        QTest::newRow("directory") << QStringLiteral("folder.kss") << QByteArray("Is a directory");
    }

    void unreadableInputAmongGoodOnes() {
        QFETCH(QString, name);
        QFETCH(QByteArray, reason);
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.kss"));
        const QString csvPath = path("among.csv");
        const ProgramRun run = decode({QStringLiteral("--hexdump"), QStringLiteral("--csv"),
                                       csvPath, path("first.kss"), path(name), path("second.kss")});
        QCOMPARE(run.exitCode, 1);
        // The other files are read all the same, and the outputs written.
        QCOMPARE(run.standardOutput, m_hexDump);
        QCOMPARE(readFile(csvPath), m_csv);
        QVERIFY2(run.standardError.contains(QFile::encodeName(path(name))),
                 run.standardError.constData());
        QVERIFY2(run.standardError.contains(reason), run.standardError.constData());
        QVERIFY(run.standardError.endsWith("\nEPS: 3 | Radio: 1 | Status: 1\n"));
    }

    void unwritableOutput_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("csv into a missing directory")
            << QStringLiteral("--csv") << QStringLiteral("nowhere/out.csv")
            << QByteArray("No such file or directory");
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
        QCOMPARE(run.standardOutput, m_hexDump);
        QVERIFY2(run.standardError.contains(QFile::encodeName(path(target))),
                 run.standardError.constData());
        QVERIFY2(run.standardError.contains(reason), run.standardError.constData());
        QVERIFY(run.standardError.endsWith("\nEPS: 3 | Radio: 1 | Status: 1\n"));
        QVERIFY(QFileInfo(path("first.kss")).isFile());
    }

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
                                          process.setChildProcessModifier([] {
                                              ::signal(SIGXFSZ, SIG_IGN);
                                              rlimit limit{};
                                              ::getrlimit(RLIMIT_FSIZE, &limit);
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
        QCOMPARE(readFile(csvPath), QByteArray("earlier csv\r\n"));
        QCOMPARE(readFile(jsonPath), QByteArray("{\"earlier\":true}\n"));
        QCOMPARE(QDir(path("kept")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("out.csv"), QStringLiteral("out.json")}));
    }

    void readOnlyDirectoryKeepsEarlierCsv() {
        if (::geteuid() == 0) {
            QSKIP("root writes into read-only directories");
        }
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("locked")));
        const QString csvPath = path("locked/out.csv");
        QVERIFY(writeFile(csvPath, "earlier\r\n"));
        QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner);
        const ProgramRun run = decode({QStringLiteral("--csv"), csvPath, path("first.kss")});
        QFile::setPermissions(path("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("Permission denied"), run.standardError.constData());
        QCOMPARE(readFile(csvPath), QByteArray("earlier\r\n"));
    }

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
        QTest::newRow("empty file") << QByteArray() << QByteArray();
        QTest::newRow("garbage without FEND")
            << QByteArray("\x01\x02\xDB\xDC garbage") << QByteArray();
        QTest::newRow("timestamps only")
            << bytesOf(KissLogBuilder().timestamp("x UTC").bytes()) << QByteArray();
        QTest::newRow("unknown packet only")
            << bytesOf(KissLogBuilder().data(UnknownPacket).bytes())
            << hexLine(QByteArray(), UnknownPacket);
    }

    void logsWithoutRecords() {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, hexDump);
        QVERIFY(writeFile(path("norecords.kss"), log.toStdString()));
        const QString csvPath = path("norecords.csv");
        const QString jsonPath = path("norecords.json");
        const ProgramRun run =
            decode({QStringLiteral("--hexdump"), QStringLiteral("--csv"), csvPath,
                    QStringLiteral("--json"), jsonPath, path("norecords.kss")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, hexDump);
        QCOMPARE(run.standardError, QByteArray("EPS: 0 | Radio: 0 | Status: 0\n"));
        QCOMPARE(readFile(csvPath), CsvHeader);
        QCOMPARE(readFile(jsonPath), QByteArray());
    }

    void packetsBeyondCapacityAreDroppedAndCounted() {
        constexpr int Capacity = 10000;
        KissLogBuilder log;
        log.timestamp("2015-07-13 12:00:00 UTC");
        for (int i = 0; i < Capacity + 3; ++i) {
            EpsFields fields;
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
        QCOMPARE(run.standardError, QByteArray("EPS: 10000 | Radio: 1 | Status: 0\n"
                                               "Dropped at capacity (10000 records per kind): "
                                               "EPS: 3 | Radio: 0 | Status: 0\n"));

        const QByteArray csv = readFile(csvPath);
        QCOMPARE(csv.count('\n'), Capacity + 1);
        QVERIFY(csv.endsWith(";0.00;0.00;0.00;10000.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;"
                             "0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;\r\n"));

        const QList<QByteArray> lines = readFile(jsonPath).trimmed().split('\n');
        QCOMPARE(lines.size(), Capacity + 1);
        const QJsonObject lastEps = QJsonDocument::fromJson(lines[Capacity - 1]).object();
        QCOMPARE(lastEps.value(QStringLiteral("slot")).toInt(), Capacity);
        const QJsonObject radio = QJsonDocument::fromJson(lines[Capacity]).object();
        QCOMPARE(radio.value(QStringLiteral("kind")).toString(), QStringLiteral("Radio"));
        QCOMPARE(radio.value(QStringLiteral("slot")).toInt(), 1);
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no arguments") << QStringList();
        QTest::newRow("no file") << QStringList{QStringLiteral("--hexdump")};
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("a.kss")};
        QTest::newRow("csv without path")
            << QStringList{QStringLiteral("a.kss"), QStringLiteral("--csv")};
    }

    void usageErrors() {
        QFETCH(QStringList, arguments);
        const ProgramRun run = decode(arguments);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.standardOutput, QByteArray());
        QVERIFY2(run.standardError.startsWith("vantorel-decode: "), run.standardError.constData());
        QVERIFY2(run.standardError.contains(
                     "\nUsage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] "
                     "FILE...\n"),
                 run.standardError.constData());
    }

    void helpAndVersion() {
        ProgramRun run = decode({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.standardOutput.startsWith(
            "Usage: vantorel-decode [--hexdump] [--csv PATH] [--json PATH] "
            "FILE...\n"));
        QVERIFY(run.standardOutput.contains("--json PATH"));
        QCOMPARE(run.standardError, QByteArray());

        run = decode({QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, QByteArray("vantorel-decode " VANTOREL_VERSION "\n"));
        QCOMPARE(run.standardError, QByteArray());
    }

private:
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QByteArray m_hexDump;
    QByteArray m_csv;
};

QTEST_GUILESS_MAIN(TestVantorelDecode)
#include "test_vantorel_decode.moc"
