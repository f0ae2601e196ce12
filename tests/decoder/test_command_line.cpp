// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoder/command_line.h"

#include <QTest>

#include <string>
#include <vector>

namespace core = vantorel::core;
using vantorel::decoder::Command;
using vantorel::decoder::parseCommandLine;
using vantorel::decoder::ReportFormat;

// Lets these types be used in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(ReportFormat)

namespace {

// storage is filled completely before any view is made: push_back can reallocate and move short
// strings, which would leave earlier views dangling. The result is read as std::string paths and
// files, so it does not point into storage once this returns.
vantorel::decoder::CommandLine parsed(const QStringList& arguments) {
    std::vector<std::string> storage;
    for (const QString& argument : arguments) {
        storage.push_back(argument.toStdString());
    }
    const std::vector<std::string_view> views(storage.begin(), storage.end());
    return parseCommandLine(views);
}

} // namespace

class TestCommandLine final : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("hexDump");
        // "<none>" for an output not asked for.
        QTest::addColumn<QString>("csvPath");
        QTest::addColumn<QString>("jsonPath");
        QTest::addColumn<QStringList>("files");

        const QString none = QStringLiteral("<none>");
        // Builds a QStringList from Latin-1 literals, so rows stay short.
        const auto list = [](std::initializer_list<const char*> items) {
            QStringList result;
            for (const char* item : items) {
                result << QString::fromLatin1(item);
            }
            return result;
        };

        QTest::newRow("one file") << list({"a.kss"}) << Command::Decode << false << none << none
                                  << list({"a.kss"});
        // Files are kept in the order given, not sorted.
        QTest::newRow("files keep their order")
            << list({"b.kss", "a.kss", "c.kss"}) << Command::Decode << false << none << none
            << list({"b.kss", "a.kss", "c.kss"});
        QTest::newRow("all outputs")
            << list({"--hexdump", "--csv", "out.csv", "--json", "-", "a.kss"}) << Command::Decode
            << true << QStringLiteral("out.csv") << QStringLiteral("-") << list({"a.kss"});
        // Options may follow files, and "--csv=x.csv" works like "--csv x.csv".
        QTest::newRow("options after files")
            << list({"a.kss", "--csv=x.csv", "b.kss", "--hexdump"}) << Command::Decode << true
            << QStringLiteral("x.csv") << none << list({"a.kss", "b.kss"});
        // The word after --json is taken as its value even though it starts with "--", so hexDump
        // stays false.
        QTest::newRow("option value that looks like an option")
            << list({"--json", "--hexdump", "a.kss"}) << Command::Decode << false << none
            << QStringLiteral("--hexdump") << list({"a.kss"});
        // After "--", every word is a file, even ones that look like options.
        QTest::newRow("double dash ends options")
            << list({"--hexdump", "--", "--csv", "-x.kss"}) << Command::Decode << true << none
            << none << list({"--csv", "-x.kss"});
        QTest::newRow("lone dash is a file")
            << list({"-"}) << Command::Decode << false << none << none << list({"-"});
        // Arguments are read in order, and the first one that decides the command wins: the
        // unknown option comes before --help here, and after it in the next row.
        QTest::newRow("unknown option before help")
            << list({"a.kss", "--bogus", "--help"}) << Command::UsageError << false << none << none
            << QStringList();
        QTest::newRow("help first") << list({"--help", "--bogus"}) << Command::Help << false << none
                                    << none << QStringList();
        QTest::newRow("version") << list({"--version"}) << Command::Version << false << none << none
                                 << QStringList();
        QTest::newRow("no arguments")
            << QStringList() << Command::UsageError << false << none << none << QStringList();
        // Options alone, with no file to decode, are a usage error.
        QTest::newRow("options but no file")
            << list({"--hexdump", "--csv", "a.csv"}) << Command::UsageError << false << none << none
            << QStringList();
        // A shortened option name is not taken for --hexdump.
        QTest::newRow("unknown option") << list({"--hex", "a.kss"}) << Command::UsageError << false
                                        << none << none << QStringList();
        QTest::newRow("short option unknown") << list({"-x", "a.kss"}) << Command::UsageError
                                              << false << none << none << QStringList();
        QTest::newRow("csv without path") << list({"a.kss", "--csv"}) << Command::UsageError
                                          << false << none << none << QStringList();
        // An empty value after "=" is refused, just like a missing one.
        QTest::newRow("csv with empty path") << list({"--csv=", "a.kss"}) << Command::UsageError
                                             << false << none << none << QStringList();
        // A repeated --json is an error; the last value does not simply win.
        QTest::newRow("json twice")
            << list({"--json", "a", "--json", "b", "a.kss"}) << Command::UsageError << false << none
            << none << QStringList();
        // A switch that takes no value refuses one given with "=".
        QTest::newRow("value given to hexdump")
            << list({"--hexdump=yes", "a.kss"}) << Command::UsageError << false << none << none
            << QStringList();
    }

    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(Command, command);
        QFETCH(bool, hexDump);
        QFETCH(QString, csvPath);
        QFETCH(QString, jsonPath);
        QFETCH(QStringList, files);

        const auto result = parsed(arguments);

        QCOMPARE(result.command, command);
        // An error text is set exactly when the command is a usage error, and only then.
        QCOMPARE(result.errorString.empty(), command != Command::UsageError);
        if (command != Command::Decode) {
            return;
        }
        const auto text = [](const std::optional<std::string>& path) {
            return path ? QString::fromStdString(*path) : QStringLiteral("<none>");
        };
        QCOMPARE(result.options.hexDump, hexDump);
        QCOMPARE(text(result.options.csvPath), csvPath);
        QCOMPARE(text(result.options.jsonPath), jsonPath);
        QStringList parsedFiles;
        for (const auto& file : result.options.files) {
            parsedFiles << QString::fromStdString(file);
        }
        QCOMPARE(parsedFiles, files);
    }

    // SiDS sharing: servers in order, and --sids archiving where the outbox is.
    void sidsOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<qint64>("noradId");
        QTest::addColumn<QString>("position");
        // Empty for a usage error.
        QTest::addColumn<QByteArray>("error");

        // A live source is passed in every row but the last, because these options need one.
        const QStringList live{u"--kiss-tcp"_qs, u"localhost:8001"_qs};
        // --sids may be given more than once, in either form; the servers are kept in the order
        // given.
        QTest::newRow("two servers, all given")
            << live + QStringList{u"--sids"_qs,
                                  u"http://a.example/"_qs,
                                  u"--sids=https://b.example/api/telemetry/"_qs,
                                  u"--norad-id"_qs,
                                  u"99901"_qs,
                                  u"--position"_qs,
                                  u"49.73145,-8.95564"_qs,
                                  u"--station"_qs,
                                  u"QZ9GS"_qs}
            << QStringList{u"http://a.example/"_qs, u"https://b.example/api/telemetry/"_qs}
            << qint64{99901} << u"49.73145,-8.95564"_qs << QByteArray();
        QTest::newRow("a server alone, the rest from the settings")
            << live + QStringList{u"--sids"_qs, u"http://a.example/"_qs}
            << QStringList{u"http://a.example/"_qs} << qint64{0} << QString() << QByteArray();
        // The error column holds a piece of the expected message; it is empty for rows that must
        // parse.
        QTest::newRow("no URL") << live + QStringList{u"--sids"_qs} << QStringList() << qint64{0}
                                << QString() << QByteArray("--sids needs a URL");
        // A zero ID is refused with the value quoted, and that keeps value_or(0) in sidsOptions
        // unambiguous.
        QTest::newRow("NORAD ID zero")
            << live + QStringList{u"--norad-id"_qs, u"0"_qs} << QStringList() << qint64{0}
            << QString() << QByteArray("--norad-id takes a NORAD catalogue number, not '0'");
        QTest::newRow("NORAD ID with a sign")
            << live + QStringList{u"--norad-id=+5"_qs} << QStringList() << qint64{0} << QString()
            << QByteArray("--norad-id takes a NORAD catalogue number");
        // A latitude beyond 90 degrees is refused.
        QTest::newRow("latitude out of range")
            << live + QStringList{u"--position"_qs, u"90.5,8"_qs} << QStringList() << qint64{0}
            << QString() << QByteArray("--position takes LAT,LON");
        QTest::newRow("files are not shared")
            << QStringList{u"--sids"_qs, u"http://a.example/"_qs, u"a.kss"_qs} << QStringList()
            << qint64{0} << QString()
            << QByteArray("--sids, --norad-id and --position need --kiss-tcp or --kiss-serial");
    }

    void sidsOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, servers);
        QFETCH(qint64, noradId);
        QFETCH(QString, position);
        QFETCH(QByteArray, error);

        const auto result = parsed(arguments);
        if (!error.isEmpty()) {
            QCOMPARE(result.command, Command::UsageError);
            // On failure, the actual message is printed next to the failed check.
            QVERIFY2(QByteArray::fromStdString(result.errorString).contains(error),
                     result.errorString.c_str());
            return;
        }
        QCOMPARE(result.command, Command::Decode);
        QStringList parsedServers;
        for (const std::string& server : result.options.sidsServers) {
            parsedServers << QString::fromStdString(server);
        }
        QCOMPARE(parsedServers, servers);
        QCOMPARE(result.options.noradId.value_or(0), noradId);
        // The position is compared as stationPositionText writes it, not as it was typed.
        QCOMPARE(result.options.position
                     ? QString::fromStdString(core::stationPositionText(*result.options.position))
                     : QString(),
                 position);
        // The outbox is in the archive.
        QVERIFY(result.options.archive);
        // Archiving is on although no archive option was passed, and no location is set.
        QVERIFY(!result.options.archiveLocation);
    }

    void reportFormat_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<ReportFormat>("format");
        // Text is the report format when --report is not given.
        QTest::newRow("text unless asked")
            << QStringList{QStringLiteral("a.kss")} << ReportFormat::Text;
        QTest::newRow("json") << QStringList{QStringLiteral("--report"), QStringLiteral("json"),
                                             QStringLiteral("a.kss")}
                              << ReportFormat::Json;
        QTest::newRow("text after =")
            << QStringList{QStringLiteral("--report=text"), QStringLiteral("a.kss")}
            << ReportFormat::Text;
    }

    void reportFormat() {
        QFETCH(QStringList, arguments);
        QFETCH(ReportFormat, format);
        const auto result = parsed(arguments);
        QCOMPARE(result.command, Command::Decode);
        QCOMPARE(result.options.report, format);
    }
};

// Runs the tests without creating a Qt application object.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
