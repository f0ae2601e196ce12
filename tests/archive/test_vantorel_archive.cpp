// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built vantorel-archive as a user would, on both backends: what
// each command writes in each format, that records and exports agree byte for
// byte with vantorel-decode's reading of the same log, and its exit statuses.
#include "tests/support/archive_backends.h"
#include "tests/support/archive_logs.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using testsupport::ProgramRun;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Path of the sample log, fixed at build time. The counts below (243 frames, 113 EPS and 107 Radio
// records, one cut-off frame) are what importing this log yields.
const QString SamplePass = QStringLiteral(VANTOREL_SAMPLE_PASS);
// The sample pass is on this day.
const QString PassDay = QStringLiteral("2026-11-21");

// Runs a program with exactly the given environment, which the setup callback puts on the QProcess
// that runProgram hands it.
ProgramRun runWith(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment) {
    return testsupport::runProgram(
        program, arguments, [&](QProcess& process) { process.setProcessEnvironment(environment); });
}

// Parses output written as one JSON object per line. Empty lines, such as the piece after the
// final newline, are skipped. A line that does not parse becomes an empty object instead of
// vanishing, so counts still match the lines written and field checks on it fail.
QList<QJsonObject> jsonLines(const QByteArray& text) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        objects.push_back(error.error == QJsonParseError::NoError ? document.object()
                                                                  : QJsonObject());
    }
    return objects;
}

} // namespace

class TestVantorelArchive final : public QObject {
    Q_OBJECT

    // vantorel-archive with the archive of this case.
    ProgramRun archive(QStringList arguments) {
        // --archive goes after the caller's words, so the command stays first as the program
        // requires. Every call in a case then reaches the archive that init chose.
        arguments << QStringLiteral("--archive") << QString::fromStdString(m_location);
        return runWith(QStringLiteral(VANTOREL_ARCHIVE_PATH), arguments, m_environment);
    }

    ProgramRun decode(const QStringList& arguments) {
        return runWith(QStringLiteral(VANTOREL_DECODE_PATH), arguments, m_environment);
    }

    // Files of all cases share this one temporary directory, which lives as long as the test
    // object.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Every test function runs once per backend row, and init reads the backend.
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }

    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Nothing of the user's, nor of a default archive, reaches the runs.
        m_environment = QProcessEnvironment::systemEnvironment();
        // Removing the variable leaves --archive as the only way a run finds its archive.
        m_environment.remove(QStringLiteral("VANTOREL_ARCHIVE"));
        // Data and configuration homes point into the temporary directory, so a default archive or
        // a settings file would be made or read there.
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        // The password file the support header found for the test server.
        testsupport::ArchiveBackends::postgresUri();
        // Read after the call above, because qgetenv sees this process's environment as that call
        // left it; an unset variable is copied as an empty value.
        m_environment.insert(QStringLiteral("PGPASSFILE"),
                             QString::fromLocal8Bit(qgetenv("PGPASSFILE")));
    }

    // Each test function gets a new location on the row's backend, so frames of one case never
    // show up in another; an empty location fails the case.
    void init() {
        QFETCH_GLOBAL(QString, backend);
        m_location = testsupport::ArchiveBackends::freshLocation(backend, m_dir);
        QVERIFY(!m_location.empty());
    }

    // The same log is imported three times. The first import stores every frame, the second under
    // the same station finds them all archived, and the third under another station brings nothing
    // new but counts each frame as heard by another station.
    void importTellsWhatEachFileBrought() {
        ProgramRun run = archive({QStringLiteral("import"), QStringLiteral("--station"),
                                  QStringLiteral("QZ9GS"), SamplePass});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardError, QByteArray());
        // Bytes outside frames and the cut-off frame are what the import found in the log,
        // reported on that file's line.
        QCOMPARE(run.standardOutput,
                 QFile::encodeName(SamplePass) +
                     ": 243 frames, 243 new; 1 byte outside frames, 1 frame cut off\n");

        run = archive({QStringLiteral("import"), QStringLiteral("--station"),
                       QStringLiteral("QZ9GS"), SamplePass});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput,
                 QFile::encodeName(SamplePass) + ": 243 frames, all already archived\n");

        run = archive({QStringLiteral("import"), QStringLiteral("--station"),
                       QStringLiteral("DL0ABC"), QStringLiteral("--json"), SamplePass});
        QCOMPARE(run.exitCode, 0);
        // With --json the report is one line per file, so a single log gives a single object.
        const auto lines = jsonLines(run.standardOutput);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value(QStringLiteral("frames")).toInt(), 243);
        QCOMPARE(lines[0].value(QStringLiteral("new")).toInt(), 0);
        QCOMPARE(lines[0].value(QStringLiteral("heardByOtherStations")).toInt(), 243);
        QCOMPARE(lines[0]
                     .value(QStringLiteral("report"))
                     .toObject()
                     .value(QStringLiteral("framesCutOff"))
                     .toInt(),
                 1);
    }

    // A missing file is reported and makes the exit status 1, yet the directory named after it is
    // still imported. The walk goes into subdirectories, takes TWO.KSS despite its upper-case
    // extension, and neither reports nor imports notes.txt.
    void importGoesOnPastAFileItCannotRead() {
        QDir(m_dir.path()).mkpath(QStringLiteral("logs/a"));
        const QString logs = path(QStringLiteral("logs"));
        QVERIFY(writeFile(logs + QStringLiteral("/a/one.kss"),
                          testsupport::archiveTestLog(
                              testsupport::framesEvery(0, 3, testsupport::ArchiveTestStart, 1))));
        QVERIFY(writeFile(logs + QStringLiteral("/TWO.KSS"),
                          testsupport::archiveTestLog(testsupport::framesEvery(
                              10, 4, testsupport::ArchiveTestStart + 60, 1))));
        QVERIFY(writeFile(logs + QStringLiteral("/notes.txt"), "not a log"));
        const QString missing = path(QStringLiteral("missing.kss"));

        // The missing file comes first, so the run must go on past the failure to reach the
        // directory.
        const ProgramRun run = archive({QStringLiteral("import"), missing, logs});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.standardError, "vantorel-archive: cannot read '" + QFile::encodeName(missing) +
                                        "': No such file or directory\n");
        // The expected order, TWO.KSS before a/one.kss, matches the byte order of the paths, where
        // 'T' comes before 'a'.
        QCOMPARE(run.standardOutput, QFile::encodeName(logs) + "/TWO.KSS: 4 frames, 4 new\n" +
                                         QFile::encodeName(logs) + "/a/one.kss: 3 frames, 3 new\n");
    }

    // Import without --station, then compare with the decoder reading the same log on standard
    // output. --to with a bare date reaches the end of that day, so the whole pass is inside.
    void recordsAreWhatTheDecoderWrites() {
        QCOMPARE(archive({QStringLiteral("import"), SamplePass}).exitCode, 0);
        const ProgramRun decoded =
            decode({QStringLiteral("--csv"), QStringLiteral("-"), SamplePass});
        QCOMPARE(decoded.exitCode, 0);
        const ProgramRun csv = archive({QStringLiteral("records"), QStringLiteral("--kind"),
                                        QStringLiteral("eps"), QStringLiteral("--from"), PassDay,
                                        QStringLiteral("--to"), PassDay, QStringLiteral("--csv")});
        QCOMPARE(csv.exitCode, 0);
        // Compared byte for byte: same columns, same number formats, same order of records.
        QCOMPARE(csv.standardOutput, decoded.standardOutput);

        const ProgramRun decodedJson =
            decode({QStringLiteral("--json"), QStringLiteral("-"), SamplePass});
        QByteArray radioLines;
        // The decoder's JSON holds one object per line, beginning with its kind. Only the Radio
        // lines are kept, each with its newline restored, to match the archive's --kind Radio.
        for (const QByteArray& line : decodedJson.standardOutput.split('\n')) {
            if (line.startsWith("{\"kind\":\"Radio\"")) {
                radioLines += line + '\n';
            }
        }
        // --kind is given as Radio here and as eps elsewhere, so its case does not matter. With
        // only --from given, the range still takes in the pass.
        const ProgramRun json =
            archive({QStringLiteral("records"), QStringLiteral("--kind"), QStringLiteral("Radio"),
                     QStringLiteral("--from"), PassDay, QStringLiteral("--json")});
        QCOMPARE(json.exitCode, 0);
        QCOMPARE(json.standardOutput, radioLines);
    }

    // Exporting the station's frames of the pass and decoding that file must give the same CSV and
    // JSON as decoding the sample log, so the export keeps every frame the decoder reads.
    void anExportReadsBackToTheSameRecords() {
        QCOMPARE(archive({QStringLiteral("import"), QStringLiteral("--station"),
                          QStringLiteral("QZ9GS"), SamplePass})
                     .exitCode,
                 0);
        const QString out = path(QStringLiteral("export.kss"));
        ProgramRun run = archive({QStringLiteral("export-kss"), QStringLiteral("--from"), PassDay,
                                  QStringLiteral("--to"), PassDay, QStringLiteral("--station"),
                                  QStringLiteral("QZ9GS"), out});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, QFile::encodeName(out) + ": 243 frames\n");
        for (const QString& option : {QStringLiteral("--csv"), QStringLiteral("--json")}) {
            QCOMPARE(decode({option, QStringLiteral("-"), out}).standardOutput,
                     decode({option, QStringLiteral("-"), SamplePass}).standardOutput);
        }

        // A station the archive never heard of is an error, and leaves no file.
        const QString none = path(QStringLiteral("none.kss"));
        // The passes command below answers NOBODY with an empty table and exit 0; export-kss
        // instead fails with 1.
        run = archive({QStringLiteral("export-kss"), QStringLiteral("--from"), PassDay,
                       QStringLiteral("--station"), QStringLiteral("NOBODY"), none});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.standardError.contains("no station"));
        QVERIFY(!QFile::exists(none));
    }

    // One import under QZ9GS, then every reading command on it: passes, trend and stats, each in
    // the formats it offers.
    void passesTrendAndStatsInEveryFormat() {
        QCOMPARE(archive({QStringLiteral("import"), QStringLiteral("--station"),
                          QStringLiteral("QZ9GS"), SamplePass})
                     .exitCode,
                 0);
        ProgramRun run = archive({QStringLiteral("passes"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        // One JSON line per pass; the log makes exactly one pass, with 113 EPS records among its
        // frames.
        auto passes = jsonLines(run.standardOutput);
        QCOMPARE(passes.size(), 1);
        QCOMPARE(passes[0].value(QStringLiteral("frames")).toInt(), 243);
        QCOMPARE(passes[0]
                     .value(QStringLiteral("records"))
                     .toObject()
                     .value(QStringLiteral("EPS"))
                     .toInt(),
                 113);
        QCOMPARE(passes[0].value(QStringLiteral("start")).toString(),
                 QStringLiteral("2026-11-21T10:12:42.000Z"));

        run = archive({QStringLiteral("passes"), QStringLiteral("--csv"),
                       QStringLiteral("--station"), QStringLiteral("QZ9GS")});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> rows = run.standardOutput.split('\n');
        // Three pieces: the heading row, the one pass, and the empty piece after the last newline.
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[0].startsWith("start;end;duration_s;frames;EPS;Radio;Status;stations;"));
        // The duration of 728 s is 10:24:50 - 10:12:42 = 12 min 8 s. The record columns follow by
        // kind, and the stations column pairs each station with its frames.
        QVERIFY(rows[1].startsWith(
            "2026-11-21T10:12:42.000Z;2026-11-21T10:24:50.000Z;728;243;113;107;22;QZ9GS=243;"));
        // Each data row has as many fields as the heading row, so the columns line up.
        QCOMPARE(rows[1].count(';'), rows[0].count(';'));

        // A station filter with no match is no error here: passes exits 0.
        run = archive(
            {QStringLiteral("passes"), QStringLiteral("--station"), QStringLiteral("NOBODY")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput.count('\n'), 2); // headings and rule only

        // Solar Current names its channel by caption. The bucket counts must add up to the 113 EPS
        // records of the pass, and --points bounds the number of buckets at 50.
        run = archive({QStringLiteral("trend"), QStringLiteral("Solar Current"),
                       QStringLiteral("--from"), PassDay, QStringLiteral("--to"), PassDay,
                       QStringLiteral("--points"), QStringLiteral("50"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        const auto buckets = jsonLines(run.standardOutput);
        int records = 0;
        for (const QJsonObject& bucket : buckets) {
            records += bucket.value(QStringLiteral("count")).toInt();
            QVERIFY(bucket.value(QStringLiteral("min")).toDouble() <=
                    bucket.value(QStringLiteral("max")).toDouble());
        }
        QCOMPARE(records, 113);
        QVERIFY(buckets.size() >= 1 && buckets.size() <= 50);

        run = archive({QStringLiteral("stats"), QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        const auto stats = jsonLines(run.standardOutput);
        QCOMPARE(stats.size(), 1);
        QCOMPARE(stats[0].value(QStringLiteral("frames")).toInt(), 243);
        QCOMPARE(stats[0].value(QStringLiteral("recordsRadio")).toInt(), 107);
        QCOMPARE(stats[0].value(QStringLiteral("stations")).toInt(), 1);
        QVERIFY(stats[0].value(QStringLiteral("bytesOnDisk")).toDouble() > 0);

        run = archive({QStringLiteral("stats")});
        QCOMPARE(run.exitCode, 0);
        // The plain form pads each label to a fixed column before its value.
        QVERIFY(run.standardOutput.contains("frames                             243\n"));
    }

    // The test first counts, from the EPS records themselves, the values that a red limit of 7.9
    // and a yellow limit of 7.93 should flag. It then checks that check and passes report exactly
    // those.
    void checkTellsEveryValueOutsideItsLimits() {
        QCOMPARE(archive({QStringLiteral("import"), SamplePass}).exitCode, 0);
        // What the records say, counted here: EPS Batt Voltage below 7.9 (red)
        // or below 7.93 (yellow).
        ProgramRun run =
            archive({QStringLiteral("records"), QStringLiteral("--kind"), QStringLiteral("eps"),
                     QStringLiteral("--from"), PassDay, QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        int red = 0;
        int yellow = 0;
        for (const QJsonObject& record : jsonLines(run.standardOutput)) {
            // Index 6 of the channels array holds the value that the check below reports as
            // channel 6.
            const double volts = record.value(QStringLiteral("channels"))
                                     .toArray()
                                     .at(6)
                                     .toObject()
                                     .value(QStringLiteral("value"))
                                     .toDouble();
            // Red is below 7.9; yellow is from 7.9 up to below 7.93. A value of 7.91 is yellow
            // only and 7.89 is red only, so no value is counted twice.
            red += volts < 7.9 ? 1 : 0;
            yellow += volts >= 7.9 && volts < 7.93 ? 1 : 0;
        }
        // Both kinds must occur in the sample, or the comparisons below would prove nothing.
        QVERIFY(red > 0 && yellow > 0);

        // Channel 6 alone (the caption would set Radio 28 too); a bad line is
        // told and the others still apply.
        const QString limits = path(QStringLiteral("limits.ini"));
        QVERIFY(writeFile(limits, "[6]\nred_low = 7.9\nyellow_low = 7.93\n[Foo]\nred_low = 1\n"));
        run = archive({QStringLiteral("check"), QStringLiteral("--from"), PassDay,
                       QStringLiteral("--limits"), limits, QStringLiteral("--json")});
        // Red values are present here and the exit status is 1; the yellow-only run below shows 0.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.standardError.contains("limits.ini:4: unknown channel 'Foo'"));
        const auto violations = jsonLines(run.standardOutput);
        // One JSON line per flagged value, and no value is both red and yellow.
        QCOMPARE(violations.size(), red + yellow);
        int redSeen = 0;
        QString previous;
        for (const QJsonObject& violation : violations) {
            QCOMPARE(violation.value(QStringLiteral("channel")).toInt(), 6);
            const bool isRed = violation.value(QStringLiteral("level")).toString() == u"red";
            redSeen += isRed ? 1 : 0;
            // Each violation names the limit it broke: red_low for red, yellow_low for yellow.
            QCOMPARE(violation.value(QStringLiteral("limit")).toString(),
                     isRed ? QStringLiteral("red_low") : QStringLiteral("yellow_low"));
            const double value = violation.value(QStringLiteral("value")).toDouble();
            QVERIFY(isRed ? value < 7.9 : value >= 7.9 && value < 7.93);
            const QString time = violation.value(QStringLiteral("time")).toString();
            // Times must not go backward. Comparing the strings orders them as long as every time
            // has the same fixed-width form.
            QVERIFY(time >= previous);
            previous = time;
        }
        QCOMPARE(redSeen, red);

        // With the same limits, passes tallies the pass's violations by level, matching the counts
        // made above.
        run = archive({QStringLiteral("passes"), QStringLiteral("--limits"), limits,
                       QStringLiteral("--json")});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject counted =
            jsonLines(run.standardOutput).value(0).value(QStringLiteral("violations")).toObject();
        QCOMPARE(counted.value(QStringLiteral("red")).toInt(), red);
        QCOMPARE(counted.value(QStringLiteral("yellow")).toInt(), yellow);

        // Yellow alone is no alarm; a range without the pass has nothing.
        QVERIFY(writeFile(limits, "[6]\nyellow_low = 7.93\n"));
        // With only yellow_low 7.93, every value below 7.93 is yellow, including those that were
        // red: red + yellow of them, and exit 0.
        run = archive({QStringLiteral("check"), QStringLiteral("--from"), PassDay,
                       QStringLiteral("--limits"), limits});
        QCOMPARE(run.exitCode, 0);
        const QByteArray tally = "0 red, " + QByteArray::number(red + yellow) + " yellow\n";
        QVERIFY(run.standardOutput.endsWith(tally));
        // 2026-11-22 is the day after the pass, so nothing in the range breaks a limit.
        run = archive({QStringLiteral("check"), QStringLiteral("--from"),
                       QStringLiteral("2026-11-22"), QStringLiteral("--limits"), limits});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, QByteArray("no value outside its limits\n"));

        // A limits file that cannot be read fails; without one check has nothing to do.
        run = archive({QStringLiteral("check"), QStringLiteral("--from"), PassDay,
                       QStringLiteral("--limits"), path(QStringLiteral("missing.ini"))});
        // An unreadable limits file gives exit 1, not the usage status 2.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.standardError.contains("cannot read the limits"));
        run = archive({QStringLiteral("check"), QStringLiteral("--from"), PassDay});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.standardError.contains("no limits to check"));
    }

    // Relative times count from the real clock, so this log is dated from it at run time rather
    // than from a fixed day.
    void relativeTimesReachBackFromNow() {
        // Frames of a minute ago and of three days ago.
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(writeFile(path(QStringLiteral("recent.kss")),
                          testsupport::archiveTestLog({{0, now - 60}, {2, now - 3 * 86400}})));
        QCOMPARE(archive({QStringLiteral("import"), path(QStringLiteral("recent.kss"))}).exitCode,
                 0);
        // Counts output lines, one per record. A failed run gives -1 so it cannot pass for zero
        // records.
        const auto countRecords = [&](const QString& from) {
            const ProgramRun run =
                archive({QStringLiteral("records"), QStringLiteral("--kind"), QStringLiteral("eps"),
                         QStringLiteral("--from"), from, QStringLiteral("--json")});
            return run.exitCode == 0 ? run.standardOutput.count('\n') : -1;
        };
        // -1h holds only the minute-old frame, -7d holds both, and -30s holds neither, since the
        // newer frame is 60 s old.
        QCOMPARE(countRecords(QStringLiteral("-1h")), 1);
        QCOMPARE(countRecords(QStringLiteral("-7d")), 2);
        QCOMPARE(countRecords(QStringLiteral("-30s")), 0);
    }

private:
    // Holds the limits files, exports and logs every case writes, and the data and config homes.
    QTemporaryDir m_dir;
    // Built once in initTestCase and passed to every run of this object.
    QProcessEnvironment m_environment;
    // Path or URI of this case's archive, set by init for each test function.
    std::string m_location;
};

// Without an archive of a case: the command line and where the archive is.
class TestVantorelArchiveUsage final : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the arguments and the start of the message that must follow
    // "vantorel-archive: " on standard error.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");

        QTest::newRow("no command") << QStringList() << QByteArray("no command given");
        QTest::newRow("unknown command")
            << QStringList{QStringLiteral("purge")} << QByteArray("unknown command 'purge'");
        // Options before the command are refused, which is why archive() appends --archive after
        // the caller's words.
        QTest::newRow("option first")
            << QStringList{QStringLiteral("--csv"), QStringLiteral("passes")}
            << QByteArray("the command comes first");
        QTest::newRow("import of nothing")
            << QStringList{QStringLiteral("import")} << QByteArray("import needs a FILE or DIR");
        QTest::newRow("trend without channel")
            << QStringList{QStringLiteral("trend"), QStringLiteral("--from"), QStringLiteral("-1d")}
            << QByteArray("trend needs one CHANNEL");
        // A caption shared by channels of two kinds is refused, and the message lists both numbers
        // so the user can pick; lower case still matches the caption.
        QTest::newRow("a caption of two channels")
            << QStringList{QStringLiteral("trend"), QStringLiteral("batt voltage"),
                           QStringLiteral("--from"), QStringLiteral("-1d")}
            << QByteArray("'batt voltage' names channels 6 (EPS) and 28 (Radio); give the number");
        QTest::newRow("no such channel")
            << QStringList{QStringLiteral("trend"), QStringLiteral("32"), QStringLiteral("--from"),
                           QStringLiteral("-1d")}
            << QByteArray("there is no channel 32");
        QTest::newRow("trend without --from")
            << QStringList{QStringLiteral("trend"), QStringLiteral("6")}
            << QByteArray("trend needs --from");
        QTest::newRow("records without kind")
            << QStringList{QStringLiteral("records"), QStringLiteral("--from"),
                           QStringLiteral("-1d")}
            << QByteArray("records needs --kind eps, radio or status");
        QTest::newRow("an unknown kind")
            << QStringList{QStringLiteral("records"), QStringLiteral("--kind"),
                           QStringLiteral("tle"), QStringLiteral("--from"), QStringLiteral("-1d")}
            << QByteArray("--kind takes eps, radio or status, not 'tle'");
        QTest::newRow("no time") << QStringList{QStringLiteral("passes"), QStringLiteral("--from"),
                                                QStringLiteral("yesterday")}
                                 << QByteArray("--from: 'yesterday' is no time");
        QTest::newRow("a range the wrong way round")
            << QStringList{QStringLiteral("passes"), QStringLiteral("--from"),
                           QStringLiteral("2026-11-22"), QStringLiteral("--to"),
                           QStringLiteral("2026-11-20")}
            << QByteArray("--to must come after --from");
        QTest::newRow("no points") << QStringList{QStringLiteral("trend"),    QStringLiteral("6"),
                                                  QStringLiteral("--from"),   QStringLiteral("-1d"),
                                                  QStringLiteral("--points"), QStringLiteral("0")}
                                   << QByteArray("--points takes a number from 1 to 1000000");
        QTest::newRow("two formats")
            << QStringList{QStringLiteral("stats"), QStringLiteral("--csv"),
                           QStringLiteral("--json")}
            << QByteArray("--csv and --json cannot be given together");
        QTest::newRow("an option of another command")
            << QStringList{QStringLiteral("stats"), QStringLiteral("--station"),
                           QStringLiteral("X")}
            << QByteArray("stats takes no --station");
        // --from=-2d counts as a second --from, so the = form is the same option.
        QTest::newRow("an option twice")
            << QStringList{QStringLiteral("passes"), QStringLiteral("--from"),
                           QStringLiteral("-1d"), QStringLiteral("--from=-2d")}
            << QByteArray("--from given more than once");
        QTest::newRow("export without file")
            << QStringList{QStringLiteral("export-kss"), QStringLiteral("--from"),
                           QStringLiteral("-1d")}
            << QByteArray("export-kss needs one OUT.kss");
        // A password in the URI is refused, and the message repeats the URI without it.
        // usageErrors also checks that the password never reaches standard error.
        QTest::newRow("a password on the command line")
            << QStringList{QStringLiteral("stats"), QStringLiteral("--archive"),
                           QStringLiteral("postgresql://op:s3cret@db/mission")}
            << QByteArray("--archive: a password does not belong on the command line; put it in "
                          "~/.pgpass or PGPASSWORD (postgresql://op@db/mission)");
    }

    // No archive is set up here. Every row must stop with exit 2, print nothing on standard
    // output, and follow its message with the usage text.
    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const ProgramRun run =
            testsupport::runProgram(QStringLiteral(VANTOREL_ARCHIVE_PATH), arguments);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.standardOutput, QByteArray());
        QVERIFY2(
            run.standardError.startsWith(QByteArray(QByteArray("vantorel-archive: ") + message)),
            run.standardError.constData());
        QVERIFY(run.standardError.contains("Usage: vantorel-archive COMMAND"));
        QVERIFY(!run.standardError.contains("s3cret"));
    }

    // Help goes to standard output with exit 0; the version line is the program name and the
    // build's version string.
    void helpAndVersion() {
        ProgramRun run = testsupport::runProgram(QStringLiteral(VANTOREL_ARCHIVE_PATH),
                                                 {QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.standardOutput.contains("export-kss --from T"));
        run = testsupport::runProgram(QStringLiteral(VANTOREL_ARCHIVE_PATH),
                                      {QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, QByteArray("vantorel-archive " VANTOREL_VERSION "\n"));
    }

    // A private data home and no VANTOREL_ARCHIVE show where the program looks: --archive first,
    // then the variable, then archive.sqlite under the data home's vantorel directory.
    void theArchiveComesFromTheEnvironmentOrTheDefault() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        environment.remove(QStringLiteral("VANTOREL_ARCHIVE"));
        const QString defaultFile = dir.filePath(QStringLiteral("data/vantorel/archive.sqlite"));

        // Reading makes no archive; importing makes the default one.
        ProgramRun run =
            runWith(QStringLiteral(VANTOREL_ARCHIVE_PATH), {QStringLiteral("stats")}, environment);
        // stats exits 1 naming the default path, and the file check after it shows that nothing
        // was created.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.standardError, "vantorel-archive: cannot open the archive '" +
                                        QFile::encodeName(defaultFile) +
                                        "': no archive there yet\n");
        QVERIFY(!QFile::exists(defaultFile));
        run = runWith(QStringLiteral(VANTOREL_ARCHIVE_PATH), {QStringLiteral("import"), SamplePass},
                      environment);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFile::exists(defaultFile));

        const QString named = dir.filePath(QStringLiteral("named.sqlite"));
        // The variable now names a different file, which the next import creates.
        environment.insert(QStringLiteral("VANTOREL_ARCHIVE"), named);
        run = runWith(QStringLiteral(VANTOREL_ARCHIVE_PATH), {QStringLiteral("import"), SamplePass},
                      environment);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFile::exists(named));
        // --archive wins over the variable.
        run = runWith(QStringLiteral(VANTOREL_ARCHIVE_PATH),
                      {QStringLiteral("stats"), QStringLiteral("--csv"),
                       QStringLiteral("--archive"), defaultFile},
                      environment);
        QCOMPARE(run.exitCode, 0);
        // The CSV stats name the archive they read, so this row shows the default file was used
        // despite the variable.
        const QByteArray line = "archive;" + QFile::encodeName(defaultFile) + ";";
        QVERIFY(run.standardOutput.contains(line));
    }
};

// Two test objects run in one program. Their statuses are ORed so a failure in either gives a
// nonzero result, and each lives in its own scope, so the first is destroyed before the second
// runs.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int status = 0;
    {
        TestVantorelArchiveUsage usage;
        status |= QTest::qExec(&usage, argc, argv);
    }
    {
        TestVantorelArchive commands;
        status |= QTest::qExec(&commands, argc, argv);
    }
    return status;
}

#include "test_vantorel_archive.moc"
