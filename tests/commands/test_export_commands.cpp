// SPDX-License-Identifier: GPL-3.0-or-later
// "Write CSV File" and "Write TLM File" driven through the window's menu, in a
// locale with a decimal comma and in one with a point.
#include "tests/support/window_fixture.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace testsupport = vantorel::testsupport;

using namespace Qt::StringLiterals;

namespace {

const QByteArray CsvHeader =
    "utc;BC1 Voltage;BC2 Voltage;BC3 Voltage;Current #1;Solar Current;Current #2;"
    "Batt Voltage;Booster Curr;Status CUBE;Battery Curr;CS Curr;3V3 CA Curr;5V CA Curr;"
    "Antenna Curr;HDRM Curr;Conv1 Temp;Conv2 Temp;Conv3 Temp;Batt Temp;Cause Reset;"
    "Battery mode;\r\n";

// Record 1 of the known log, with the decimal separator (the timestamp holds no ".").
QByteArray csvRecord(char separator) {
    // The timestamp and the first four values; the loop below adds 17 more zero fields, giving 21
    // values after "utc", one for each of the 21 columns in CsvHeader.
    QByteArray line = "2015-07-13 12:34:56 UTC;4.12;0.00;0.00;120.00;";
    for (int channel = 4; channel <= 20; ++channel) {
        line += "0.00;";
    }
    // replace() changes line in place, so with ',' the record becomes "...;4,12;0,00;...". The
    // timestamp has no '.', so only the values change. Each record ends in CRLF, like the header.
    return line.replace('.', separator) + "\r\n";
}

void trigger(vantorel::ui::MainWindow& window, const char* actionName) {
    // The action is found by its object name, so renaming it in the window breaks every test that
    // triggers it.
    auto* action = window.findChild<QAction*>(QString::fromLatin1(actionName));
    QVERIFY2(action != nullptr, actionName);
    action->trigger();
}

// A file size limit of a few bytes: every write past it fails, whoever runs
// the test (root ignores read-only directories, not this).
class FileSizeLimit final {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the test process by default.
        // When the signal is ignored, the write fails with an error instead, and the window can
        // report it.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        // Only the soft limit changes. The hard limit stays as saved, so the destructor can raise
        // the soft limit back again.
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit that was in force before construction, so later writes in the same
    // process are not cut short.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    // A copy would restore the saved limit a second time, possibly after another limit had been
    // set.
    Q_DISABLE_COPY_MOVE(FileSizeLimit)

private:
    // The limits read at construction, put back by the destructor.
    rlimit m_saved{};
};

} // namespace

class TestExportCommands final : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, so a German or US default locale set by one row never
    // carries over into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void noInputFile_data();
    void noInputFile();
    void csvBytes_data();
    void csvBytes();
    void tlmShowsBoxesAsTheyAre_data();
    void tlmShowsBoxesAsTheyAre();
    void failedWriteKeepsEarlierFile_data();
    void failedWriteKeepsEarlierFile();
    void missingDirectoryReported();
};

void TestExportCommands::noInputFile_data() {
    QTest::addColumn<QByteArray>("action");
    QTest::newRow("csv") << QByteArray("writeCsvAction");
    QTest::newRow("tlm") << QByteArray("writeTlmAction");
}

// No file has been opened in this window, so both actions must refuse and leave the directory
// empty.
void TestExportCommands::noInputFile() {
    QFETCH(QByteArray, action);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto window = testsupport::newWindow(dir.path());
    trigger(*window, action.constData());
    QCOMPARE(window->statusLine().fullText(), u"no input file"_s);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestExportCommands::csvBytes_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<char>("separator");
    QTest::newRow("decimal comma") << QLocale(QLocale::German, QLocale::Germany) << ',';
    QTest::newRow("decimal point") << QLocale(QLocale::English, QLocale::UnitedStates) << '.';
}

void TestExportCommands::csvBytes() {
    QFETCH(QLocale, locale);
    QFETCH(char, separator);
    QLocale::setDefault(locale);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The input name has two dots, and the output is expected as "pass1.csv", so only the part of
    // the name before the first dot is kept.
    const QString input = dir.filePath(u"pass1.2015.kss"_s);
    QVERIFY(testsupport::writeFile(input, testsupport::knownLog()));
    const QString output = dir.filePath(u"pass1.csv"_s);
    // An existing output of 10000 bytes, longer than the expected export, so any bytes left over
    // from it would make the comparison below fail.
    QVERIFY(testsupport::writeFile(output, QByteArray(10000, 'x'))); // replaced, not appended to

    const auto window = testsupport::newWindow(dir.path());
    window->openFiles({input});
    // Confirms the file really opened, so a later failure points at the export, not at loading.
    QCOMPARE(window->session().currentFile(), input);
    trigger(*window, "writeCsvAction");

    QCOMPARE(window->statusLine().fullText(), output + u" has been written"_s);
    // The export must match byte for byte: the header, then record 1 with the locale's decimal
    // separator.
    QCOMPARE(testsupport::readFile(output), CsvHeader + csvRecord(separator));
}

void TestExportCommands::tlmShowsBoxesAsTheyAre_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<char>("separator");
    QTest::newRow("decimal comma") << QLocale(QLocale::German, QLocale::Germany) << ',';
    QTest::newRow("decimal point") << QLocale(QLocale::English, QLocale::UnitedStates) << '.';
}

void TestExportCommands::tlmShowsBoxesAsTheyAre() {
    QFETCH(QLocale, locale);
    QFETCH(char, separator);
    QLocale::setDefault(locale);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString input = dir.filePath(u"pass1.kss"_s);
    QVERIFY(testsupport::writeFile(input, testsupport::knownLog()));
    const auto window = testsupport::newWindow(dir.path());
    window->openFiles({input});

    // Typed text goes into the report as typed, however long.
    auto* txCurrent = window->findChild<QLineEdit*>(u"channelValue(25)"_s);
    QVERIFY(txCurrent != nullptr);
    txCurrent->setText(u"typed by hand"_s);
    trigger(*window, "writeTlmAction");

    const QString output = dir.filePath(u"pass1.tlm"_s);
    QCOMPARE(window->statusLine().fullText(), output + u" has been written"_s);
    // Every line ends in CRLF, so splitting on '\n' leaves a trailing '\r' on each piece. 20
    // pieces means 19 lines plus the empty piece after the final newline.
    const QList<QByteArray> lines = testsupport::readFile(output).split('\n');
    QCOMPARE(lines.size(), 20);
    QCOMPARE(lines[0], QByteArray("Vantorel Telemetry Decoder\r"));
    // The underline is 57 '=' characters.
    QCOMPARE(lines[1], QByteArray(57, '=') + '\r');
    QCOMPARE(lines[2], QByteArray("\r"));
    QCOMPARE(lines[3], QByteArray("BC1 Voltage       4.123     V          |  "
                                  "BC2 Voltage       0         V       \r")
                           .replace('.', separator));
    // "typed by hand" is followed straight by "mA" with no padding, so text wider than its column
    // is written whole, not cut.
    QCOMPARE(lines[15], QByteArray("TX forw pow       0.00      mW         |  "
                                   "TX Curr           typed by handmA      \r")
                            .replace('.', separator));
    // No decimal separator on this line, so it is the same in both locales.
    QCOMPARE(lines[18], QByteArray("Uptime            54321     s          |  "
                                   "Status            0                 \r"));
    QVERIFY(lines[19].isEmpty());
}

void TestExportCommands::failedWriteKeepsEarlierFile_data() {
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("extension");
    QTest::newRow("csv") << QByteArray("writeCsvAction") << u"csv"_s;
    QTest::newRow("tlm") << QByteArray("writeTlmAction") << u"tlm"_s;
}

void TestExportCommands::failedWriteKeepsEarlierFile() {
    QFETCH(QByteArray, action);
    QFETCH(QString, extension);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString input = dir.filePath(u"pass1.kss"_s);
    QVERIFY(testsupport::writeFile(input, testsupport::knownLog()));
    const QString output = dir.filePath(u"pass1."_s + extension);
    const auto window = testsupport::newWindow(dir.path());
    window->openFiles({input});
    trigger(*window, action.constData());
    const QByteArray earlier = testsupport::readFile(output);
    // The first export must be bigger than the 64-byte limit below, so the second attempt cannot
    // fit and is bound to fail partway.
    QVERIFY(earlier.size() > 100);

    {
        // The limit is scoped to this block, so it is lifted before the file is read back and
        // before the retry at the end.
        const FileSizeLimit full(64);
        trigger(*window, action.constData());
    }
    QVERIFY2(window->statusLine().fullText().startsWith(output + u" could not be written: "_s),
             qPrintable(window->statusLine().fullText()));
    // Longer than the prefix alone, so some reason follows "could not be written: ".
    QVERIFY(window->statusLine().fullText().size() >
            QString(output + u" could not be written: "_s).size());
    QCOMPARE(testsupport::readFile(output), earlier);
    // Only the input and the earlier output remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left
    QCOMPARE(window->statusLine().outcome(), vantorel::ui::StatusLine::Outcome::Failure);

    // With the limit gone, the same action must succeed again and set the outcome back to Success.
    trigger(*window, action.constData()); // the window stays usable
    QCOMPARE(window->statusLine().fullText(), output + u" has been written"_s);
    QCOMPARE(window->statusLine().outcome(), vantorel::ui::StatusLine::Outcome::Success);
}

void TestExportCommands::missingDirectoryReported() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"gone"_s));
    const QString input = dir.filePath(u"gone/pass1.kss"_s);
    QVERIFY(testsupport::writeFile(input, testsupport::knownLog()));
    const auto window = testsupport::newWindow(dir.path());
    window->openFiles({input});
    // The file is already loaded, so removing its directory leaves the window with a current file
    // whose output directory no longer exists.
    QVERIFY(QDir(dir.filePath(u"gone"_s)).removeRecursively());

    trigger(*window, "writeCsvAction");
    // The reason must be the system's text for ENOENT, decoded from the local 8-bit encoding.
    QCOMPARE(window->statusLine().fullText(), dir.filePath(u"gone/pass1.csv"_s) +
                                                  u" could not be written: "_s +
                                                  QString::fromLocal8Bit(std::strerror(ENOENT)));
}

QTEST_MAIN(TestExportCommands)
#include "test_export_commands.moc"
