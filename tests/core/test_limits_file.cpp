// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's limits file: what it sets, what it reports by line, and the
// colour a value gets against the limits.
#include "core/limits_file.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace core = vantorel::core;
using core::LimitKey;
using core::LimitLevel;

namespace {

// "6:red_low=6.9" for every threshold set, channels in order.
QString settingsText(const core::ChannelLimits& limits) {
    // Walks channels from 0 up and, inside each channel, keys in LimitKey index order, so each
    // expected settings string in the rows lists channels in rising order and keys in that fixed
    // order. For example, channel 27 shows red_high before yellow_high whatever order the file
    // used.
    QStringList set;
    for (int channel = 0; channel < core::ChannelCount; ++channel) {
        for (int k = 0; k < core::LimitKeyCount; ++k) {
            const auto key = static_cast<LimitKey>(k);
            // Only thresholds that hold a value are listed, so a channel with no limits adds
            // nothing and a file that sets nothing gives an empty string.
            if (const auto& threshold = limits[channel][key]) {
                // QString::arg(double) uses its default format here, so 60 prints as "60" and
                // -4.25 as "-4.25", matching the expected rows.
                set << QStringLiteral("%1:%2=%3")
                           .arg(channel)
                           .arg(QString::fromUtf8(core::limitKeyName(key).data(),
                                                  static_cast<int>(core::limitKeyName(key).size())))
                           .arg(*threshold);
            }
        }
    }
    // An empty list joins to an empty string, which is what the "empty" row expects.
    return set.join(u' ');
}

// Every problem is formatted with the file name "limits.ini", so each expected problem text starts
// with "limits.ini:" followed by the line number the parser reported.
QString problemsText(const std::vector<core::LimitsProblem>& problems) {
    QStringList lines;
    for (const core::LimitsProblem& problem : problems) {
        lines << QString::fromStdString(core::limitsProblemText("limits.ini", problem));
    }
    return lines.join(u'\n');
}

} // namespace

class TestLimitsFile final : public QObject {
    Q_OBJECT

private slots:
    void parsing_data();
    void parsing();
    void levels_data();
    void levels();
    void passSummaryTellsWhetherAnyValueCanCross();
    void readsFilesAndRefusesWhatIsNotOne();
    void theInstalledExampleReadsCleanly();
};

// Each row gives the file text, the settings it should produce (in settingsText form) and every
// problem it should report (in problemsText form).
void TestLimitsFile::parsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("problems");

    QTest::newRow("empty") << ""
                           << ""
                           << "";
    // A caption names channels: "Batt Voltage" applies to both 6 and 28 and "PA Temp" to 27, so
    // each line under a caption is set on every channel it names.
    QTest::newRow("example, a caption shared by two channels")
        << "[Batt Voltage]\nred_low = 6.9\nyellow_low = 7.2\n[PA Temp]\nyellow_high = 45\n"
           "red_high = 60\n"
        << "6:red_low=6.9 6:yellow_low=7.2 27:red_high=60 27:yellow_high=45 "
           "28:red_low=6.9 28:yellow_low=7.2"
        << "";
    // Section names may be numbers or captions in any letter case, surrounding blanks and tabs are
    // ignored, CRLF endings are accepted, and lines starting with # or ; are skipped.
    QTest::newRow("number, letter case, blanks, CRLF, comments")
        << "# a comment\r\n; another\r\n  [ 27 ]  \r\nRED_HIGH=60.5\r\n[pa temp]\r\n"
           "\tyellow_high =  -4.25 \r\n"
        << "27:red_high=60.5 27:yellow_high=-4.25"
        << "";
    // A repeated key in the same section replaces the earlier value without a problem.
    QTest::newRow("a later line wins") << "[4]\nred_high = 1\nred_high = 2\n"
                                       << "4:red_high=2"
                                       << "";
    // A bad section header is reported on its own line, the keys under it are dropped silently,
    // and parsing goes on with the next section.
    QTest::newRow("unknown channel skips its section, the rest applies")
        << "[Foo]\nred_low = 1\n[3]\nred_low = 2\n"
        << "3:red_low=2"
        << "limits.ini:1: unknown channel 'Foo'";
    QTest::newRow("channel number out of range")
        << "[32]\nred_low = 1\n"
        << ""
        << "limits.ini:1: there is no channel 32 (channels are 0 to 31)";
    QTest::newRow("unreadable numbers")
        << "[3]\nred_low = 6,9\nred_high = abc\nyellow_low =\nyellow_high = inf\n"
           "red_low = 1\n"
        << "3:red_low=1"
        << "limits.ini:2: red_low: '6,9' is not a number (write it as 6.9)\n"
           "limits.ini:3: red_high: 'abc' is not a number (write it as 6.9)\n"
           "limits.ini:4: yellow_low: '' is not a number (write it as 6.9)\n"
           "limits.ini:5: yellow_high: 'inf' is not a number (write it as 6.9)";
    // An unknown key is reported and skipped, and the keys after it in the same section still
    // apply.
    QTest::newRow("unknown key")
        << "[3]\norange_low = 1\nred_low = 2\n"
        << "3:red_low=2"
        << "limits.ini:2: unknown key 'orange_low' (the keys are red_low, yellow_low, "
           "yellow_high and red_high)";
    // yellow_low 12 conflicts with red_high 10, which was set earlier, so the later line is
    // dropped. The message names channel 3 by its caption "Current #1".
    QTest::newRow("low above high drops the later line")
        << "[3]\nred_high = 10\nyellow_low = 12\nred_low = 1\n"
        << "3:red_low=1 3:red_high=10"
        << "limits.ini:3: yellow_low 12 is above red_high 10 of Current #1 (channel 3); "
           "yellow_low is not applied";
    QTest::newRow("key before any section, garbage, unclosed section")
        << "red_low = 1\nhello\n[3\nred_low = 2\n[3]\nred_high = 5\n"
        << "3:red_high=5"
        << "limits.ini:1: red_low comes before any [channel]\n"
           "limits.ini:2: 'hello' is neither a [channel] nor a key = value\n"
           "limits.ini:3: a section is closed with ']'";
    // The control byte U+0001 in the section name is shown as '?' in the message.
    QTest::newRow("control bytes shown as ?") << QStringLiteral("[F\u0001o]\n") << ""
                                              << "limits.ini:1: unknown channel 'F?o'";
}

void TestLimitsFile::parsing() {
    QFETCH(QString, text);
    QFETCH(QString, settings);
    QFETCH(QString, problems);
    const core::LimitsReading reading = core::parseLimits(text.toStdString());
    QCOMPARE(settingsText(reading.limits), settings);
    QCOMPARE(problemsText(reading.problems), problems);
}

void TestLimitsFile::levels_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    // Batt Voltage: red below 6.9, yellow below 7.2, yellow above 8.2, red above 8.4.
    QTest::newRow("inside") << 7.5 << int(LimitLevel::None) << "";
    // The comparisons are strict. 7.2 equals yellow_low and stays inside, and 6.9 equals red_low
    // but is below yellow_low, so it is Yellow and the text names yellow_low.
    QTest::newRow("on yellow_low is inside") << 7.2 << int(LimitLevel::None) << "";
    QTest::newRow("below yellow_low") << 7.1 << int(LimitLevel::Yellow) << "below yellow_low 7.2";
    QTest::newRow("on red_low is yellow")
        << 6.9 << int(LimitLevel::Yellow) << "below yellow_low 7.2";
    // When both thresholds are crossed, red wins: 6.0 is below 7.2 and 6.9, and only red_low is
    // reported.
    QTest::newRow("below red_low") << 6.0 << int(LimitLevel::Red) << "below red_low 6.9";
    QTest::newRow("above yellow_high") << 8.3 << int(LimitLevel::Yellow) << "above yellow_high 8.2";
    QTest::newRow("above red_high") << 9.0 << int(LimitLevel::Red) << "above red_high 8.4";
    // Every comparison with NaN is false, so NaN crosses no threshold.
    QTest::newRow("NaN crosses nothing") << qQNaN() << int(LimitLevel::None) << "";
}

void TestLimitsFile::levels() {
    QFETCH(double, value);
    QFETCH(int, level);
    QFETCH(QString, text);
    const core::LimitsReading reading = core::parseLimits(
        "[6]\nred_low = 6.9\nyellow_low = 7.2\nyellow_high = 8.2\nred_high = 8.4\n");
    // The levels rows depend on all four thresholds being set, so a parse problem here would make
    // every row meaningless.
    QVERIFY(reading.problems.empty());
    const core::LimitCrossing crossing = reading.limits.crossing(6, value);
    QCOMPARE(int(crossing.level), level);
    QCOMPARE(QString::fromStdString(core::crossingText(crossing)), text);
    // Other channels have no limits.
    QVERIFY(!reading.limits.crossing(5, value).crossed());
}

void TestLimitsFile::passSummaryTellsWhetherAnyValueCanCross() {
    core::ChannelLimit limit;
    limit[LimitKey::YellowHigh] = 45;
    QVERIFY(!limit.mayBeCrossed(10, 45));
    QVERIFY(limit.mayBeCrossed(10, 45.5));
    limit[LimitKey::RedLow] = 0;
    QVERIFY(limit.mayBeCrossed(-1, 20));
    QVERIFY(!core::ChannelLimit{}.mayBeCrossed(-1e9, 1e9));
}

void TestLimitsFile::readsFilesAndRefusesWhatIsNotOne() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string good = dir.filePath(QStringLiteral("limits.ini")).toStdString();
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before it is read.
    std::ofstream(good) << "[PA Temp]\nred_high = 60\n";
    core::LimitsReading reading;
    std::string error;
    QVERIFY(core::readLimitsFile(good, reading, error));
    QCOMPARE(reading.limits[27][LimitKey::RedHigh], std::optional<double>(60));

    // This copy lets the test check that the three failed reads below leave the earlier limits
    // untouched.
    const core::LimitsReading before = reading;
    const std::string big = dir.filePath(QStringLiteral("big.ini")).toStdString();
    // The file is one byte over MaxLimitsFileSize and must be refused with a message that mentions
    // "larger".
    std::ofstream(big) << std::string(core::MaxLimitsFileSize + 1, '#');
    QVERIFY(!core::readLimitsFile(big, reading, error));
    QVERIFY(error.find("larger") != std::string::npos);
    QVERIFY(!core::readLimitsFile(dir.filePath(QStringLiteral("missing.ini")).toStdString(),
                                  reading, error));
    QCOMPARE(QString::fromStdString(error), QStringLiteral("No such file or directory"));
    QVERIFY(!core::readLimitsFile(dir.path().toStdString(), reading, error));
    QCOMPARE(QString::fromStdString(error), QStringLiteral("it is a folder"));
    // All three failed reads kept the limits from the good read.
    QVERIFY(reading.limits == before.limits);
}

void TestLimitsFile::theInstalledExampleReadsCleanly() {
    core::LimitsReading reading;
    std::string error;
    // The sample file must parse with no problems and set red_low 6.9 on both channels named by
    // "Batt Voltage".
    QVERIFY(core::readLimitsFile(VANTOREL_SAMPLE_LIMITS, reading, error));
    QCOMPARE(problemsText(reading.problems), QString());
    QCOMPARE(reading.limits[6][LimitKey::RedLow], std::optional<double>(6.9));
    QCOMPARE(reading.limits[28][LimitKey::RedLow], std::optional<double>(6.9));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, but no GUI, before the tests run.
QTEST_GUILESS_MAIN(TestLimitsFile)
#include "test_limits_file.moc"
