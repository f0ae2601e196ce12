// SPDX-License-Identifier: GPL-3.0-or-later
// The sample pass: the generator must still write the committed sample byte for
// byte and refuse bad use without writing anything; the sample must still read
// as a pass to a newcomer who opens it.
#include "core/channel_catalogue.h"
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_listener.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

// Both paths come from the GENERATE_SAMPLE_PASS and SAMPLE_PASS_FILE macros, which must be defined
// when this file is compiled.
const QString Generator = QStringLiteral(GENERATE_SAMPLE_PASS);
const QString CommittedSample = QStringLiteral(SAMPLE_PASS_FILE);

using vantorel::testsupport::ProgramRun;
using vantorel::testsupport::readFile;

// workingDirectory lets a test point relative output paths into a temporary directory. With the
// default empty string, the generator runs where this test runs.
ProgramRun runGenerator(const QStringList& arguments, const QString& workingDirectory = {}) {
    return vantorel::testsupport::runProgram(Generator, arguments, [&](QProcess& process) {
        process.setWorkingDirectory(workingDirectory);
    });
}

} // namespace

class TestSamplePass final : public QObject {
    Q_OBJECT

private slots:
    void reproducesCommittedSample();
    void refusesBadUse_data();
    void refusesBadUse();
    void readsAsAPass();
};

// Regenerates the sample into a temporary directory and compares it with the committed file byte
// for byte. The sizes are compared first, so the loop can index both arrays up to
// generated.size(). The loop stops at the first differing byte, and that byte's offset goes into
// the failure message.
void TestSamplePass::reproducesCommittedSample() {
    const QByteArray committed = readFile(CommittedSample);
    QVERIFY2(!committed.isEmpty(), qPrintable(CommittedSample + QStringLiteral(" is missing")));
    // A missing or runaway sample fails here, because the committed file must be under 1024 * 1024
    // = 1048576 bytes.
    QCOMPARE_LT(committed.size(), 1024 * 1024);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("pass.kss"));
    const ProgramRun run = runGenerator({output});
    QCOMPARE(run.exitCode, 0);
    // A successful run writes nothing at all to standard error.
    QVERIFY(run.standardError.isEmpty());

    const QByteArray generated = readFile(output);
    QCOMPARE(generated.size(), committed.size());
    qsizetype firstDifference = -1;
    for (qsizetype i = 0; i < generated.size() && firstDifference < 0; ++i) {
        if (generated[i] != committed[i]) {
            firstDifference = i;
        }
    }
    QVERIFY2(firstDifference < 0,
             qPrintable(QStringLiteral("the generator no longer writes the committed sample "
                                       "(first difference at byte %1); if the change is meant, "
                                       "regenerate samples/vantorel-pass.kss")
                            .arg(firstDifference)));
}

// Usage errors exit with 2 and print a usage line. A path that cannot be opened for writing exits
// with 1, and the message names that path.
void TestSamplePass::refusesBadUse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("no file") << QStringList{} << 2 << QStringLiteral("usage:");
    QTest::newRow("two files") << QStringList{QStringLiteral("a.kss"), QStringLiteral("b.kss")} << 2
                               << QStringLiteral("usage:");
    QTest::newRow("directory missing") << QStringList{QStringLiteral("missing/pass.kss")} << 1
                                       << QStringLiteral("cannot open missing/pass.kss");
    // "." is the working directory itself, so opening it as an output file fails.
    QTest::newRow("output is a directory")
        << QStringList{QStringLiteral(".")} << 1 << QStringLiteral("cannot open .");
}

// The generator runs in an empty temporary directory, so the relative paths of the rows land
// there. The final check then finds that nothing at all was created, not even an empty output
// file.
void TestSamplePass::refusesBadUse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ProgramRun run = runGenerator(arguments, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromLocal8Bit(run.standardError).contains(message), qPrintable(message));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// Reads the committed sample the way the program would and checks that its records look like one
// satellite pass.
void TestSamplePass::readsAsAPass() {
    using vantorel::core::ChannelGroup;
    vantorel::core::TelemetryStore store;
    vantorel::testsupport::RecordingListener listener;
    // The sample is read only for its store and hex lines, so the per-call event list is switched
    // off.
    listener.keepEvents = false;
    store.resetCounts();
    vantorel::core::KissReader reader(store, listener);
    QVERIFY(reader.readKissFile(CommittedSample.toStdString()));

    const int eps = store.count(ChannelGroup::Eps);
    const int radio = store.count(ChannelGroup::Radio);
    QCOMPARE_GT(eps, 90);
    QCOMPARE_GT(radio, 90);
    QCOMPARE_GT(store.count(ChannelGroup::Status), 15);

    // Every record carries the station's time, in order, over about twelve minutes.
    const auto timeOf = [&](ChannelGroup group, int slot) {
        // Characters 11 to 18 of a timestamp such as "2015-07-13 12:34:56 UTC" are "12:34:56". A
        // shorter or malformed timestamp gives an invalid QTime, which fails the isValid check
        // below.
        const QString text = QString::fromLatin1(store.record(group, slot).timestamp.view());
        return QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    };
    for (const auto group : {ChannelGroup::Eps, ChannelGroup::Radio, ChannelGroup::Status}) {
        // Slots run from 1 to count(group), both included. Each slot's time must not be earlier
        // than the time of the slot before it.
        for (int slot = 1; slot <= store.count(group); ++slot) {
            QVERIFY(timeOf(group, slot).isValid());
            QVERIFY(slot == 1 || timeOf(group, slot - 1) <= timeOf(group, slot));
        }
    }
    // More than 11 * 60 = 660 seconds must pass from the first EPS record to the last.
    QVERIFY(timeOf(ChannelGroup::Eps, 1).secsTo(timeOf(ChannelGroup::Eps, eps)) > 11 * 60);

    const auto values = [&](ChannelGroup group, int channel) {
        std::vector<double> v;
        for (int slot = 1; slot <= store.count(group); ++slot) {
            // The channel index picks one value from each record, in slot order, so each vector
            // below follows the pass in time.
            v.push_back(store.record(group, slot).values[static_cast<std::size_t>(channel)]);
        }
        return v;
    };
    // The battery stays in its working range and sags once the eclipse begins.
    const auto battery = values(ChannelGroup::Eps, 6);
    QCOMPARE_GT(*std::min_element(battery.begin(), battery.end()), 7.7);
    QCOMPARE_LT(*std::max_element(battery.begin(), battery.end()), 8.1);
    // The middle sample must exceed the last by more than 0.05, which shows the drop late in the
    // pass.
    QCOMPARE_GT(battery[battery.size() / 2], battery.back() + 0.05);
    // Solar current: the panels deliver in the sun and nothing in the shadow.
    const auto solar = values(ChannelGroup::Eps, 4);
    QCOMPARE_GT(solar.front(), 300.0);
    QCOMPARE_LT(solar.back(), 10.0);
    // RSSI is strongest near culmination, in the middle third of the pass.
    const auto rssi = values(ChannelGroup::Radio, 22);
    // strongest is the index of the first highest RSSI. With radio = 120 records, it must fall
    // between 40 and 80, both excluded.
    const auto strongest = std::max_element(rssi.begin(), rssi.end()) - rssi.begin();
    QCOMPARE_GT(strongest, radio / 3);
    QCOMPARE_LT(strongest, 2 * radio / 3);
    // The Doppler voltage sweeps from above to below the receiver's centre.
    const auto doppler = values(ChannelGroup::Radio, 21);
    QCOMPARE_GT(doppler.front(), 2.0);
    QCOMPARE_LT(doppler.back(), 1.3);

    // The recording faults are there: the stray byte's own frame and the cut-off last frame.
    QVERIFY(std::any_of(listener.hexLines.begin(), listener.hexLines.end(),
                        [](const std::string& line) { return line.ends_with(" | 2 | "); }));
    QVERIFY(listener.hexLines.back().find(" | 31 | 01 B9 ") != std::string::npos);
}

QTEST_GUILESS_MAIN(TestSamplePass)
#include "test_sample_pass.moc"
