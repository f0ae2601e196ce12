// SPDX-License-Identifier: GPL-3.0-or-later
// Runs generate-kiss-log and reads what it wrote with the decoding core.
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/recording_listener.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using vantorel::core::ChannelGroup;
using vantorel::core::KissReader;
using vantorel::core::TelemetryStore;
using vantorel::testsupport::RecordingListener;

namespace {

struct Generated {
    int exitCode = -1;
    QByteArray bytes;
};

// The output path goes last, after the options. With "-" the bytes come from the run's captured
// standard output; any other path is read back from disk once the run is over.
Generated generate(const QStringList& arguments, const QString& output) {
    const vantorel::testsupport::ProgramRun run = vantorel::testsupport::runProgram(
        QStringLiteral(GENERATE_KISS_LOG), arguments + QStringList{output});
    Generated result;
    result.exitCode = run.exitCode;
    // A -1 code skips the read, so such a run yields empty bytes and readFile is never asked for
    // the output.
    if (run.exitCode != -1) {
        result.bytes = output == QStringLiteral("-") ? run.standardOutput
                                                     : vantorel::testsupport::readFile(output);
    }
    return result;
}

// Holds the store and listener that the reader fills, so a test can query both after the reader is
// gone.
struct Decoded {
    std::unique_ptr<TelemetryStore> store = std::make_unique<TelemetryStore>();
    RecordingListener listener;
};

// Reads path through KissReader into a fresh store and listener. It returns nullptr when
// readKissFile reports failure, and the callers catch that with QVERIFY(decoded).
std::unique_ptr<Decoded> decode(const QString& path) {
    auto decoded = std::make_unique<Decoded>();
    // Thousands of frames are read, so the per-call event list is switched off. Timestamps,
    // hexLines and stored still fill, and those are what the tests check.
    decoded->listener.keepEvents = false;
    decoded->store->resetCounts();
    KissReader reader(*decoded->store, decoded->listener);
    // QFile::encodeName turns the path into the local 8-bit file name encoding, which a
    // std::string path needs.
    if (!reader.readKissFile(QFile::encodeName(path).toStdString())) {
        return nullptr;
    }
    return decoded;
}

} // namespace

class TestGenerateKissLog final : public QObject {
    Q_OBJECT

private slots:
    // Every test writes its own file name into this one temporary directory, so no test overwrites
    // another's output.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void sameBytesEveryRun() {
        const QStringList arguments{QStringLiteral("--frames"), QStringLiteral("3000")};
        // The same options, once to a file and once to standard output, must give identical bytes,
        // so the output depends neither on the run nor on where it goes. A different seed must
        // then change them.
        const Generated first = generate(arguments, m_dir.filePath(QStringLiteral("a.kss")));
        const Generated second = generate(arguments, QStringLiteral("-"));
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(second.exitCode, 0);
        QVERIFY(!first.bytes.isEmpty());
        QCOMPARE(second.bytes, first.bytes);

        const Generated reseeded =
            generate(arguments + QStringList{QStringLiteral("--seed"), QStringLiteral("7")},
                     QStringLiteral("-"));
        QCOMPARE(reseeded.exitCode, 0);
        QVERIFY(reseeded.bytes != first.bytes);
    }

    void epsOnlyFrames() {
        const QString path = m_dir.filePath(QStringLiteral("eps.kss"));
        QCOMPARE(generate({QStringLiteral("--eps-only"), QStringLiteral("--frames"),
                           QStringLiteral("1000")},
                          path)
                     .exitCode,
                 0);
        const auto decoded = decode(path);
        QVERIFY(decoded);
        const RecordingListener& listener = decoded->listener;
        // There is one hex dump line per data frame, so 1000 lines for 1000 EPS frames. With a
        // timestamp before each run of 16 frames, 1000 / 16 = 62.5 rounds up to 63 timestamps.
        QCOMPARE(int(listener.hexLines.size()), 1000);
        QCOMPARE(decoded->store->count(ChannelGroup::Eps), 1000);
        QCOMPARE(decoded->store->count(ChannelGroup::Radio), 0);
        QCOMPARE(decoded->store->count(ChannelGroup::Status), 0);
        // A station timestamp before every 16 data frames, the clock running on.
        QCOMPARE(int(listener.timestamps.size()), 63);
        QCOMPARE(listener.timestamps.front(), std::string("2015-07-13 12:00:00 UTC"));
        // All timestamps share one fixed format, so comparing them as strings orders them in time.
        QVERIFY(listener.timestamps.back() > listener.timestamps.front());
        for (const std::string& line : listener.hexLines) {
            // 36 information bytes: the frame count is 54.
            QVERIFY2(line.find(" | 54 | ") != std::string::npos, line.c_str());
        }
    }

    void mixedFramesHoldEveryKind() {
        const QString path = m_dir.filePath(QStringLiteral("mixed.kss"));
        QCOMPARE(generate({QStringLiteral("--frames"), QStringLiteral("2000")}, path).exitCode, 0);
        const auto decoded = decode(path);
        QVERIFY(decoded);
        const int eps = decoded->store->count(ChannelGroup::Eps);
        const int radio = decoded->store->count(ChannelGroup::Radio);
        const int status = decoded->store->count(ChannelGroup::Status);
        QCOMPARE(int(decoded->listener.hexLines.size()), 2000);
        QCOMPARE(eps + radio + status, 2000);
        // Only the order of the three counts is fixed, not their values: EPS comes most often, and
        // Status least but at least once.
        QVERIFY(eps > radio && radio > status && status > 0);
    }

    void byteLimitWritesWholeFrames() {
        const QString path = m_dir.filePath(QStringLiteral("bytes.kss"));
        const Generated generated =
            generate({QStringLiteral("--bytes"), QStringLiteral("100000")}, path);
        QCOMPARE(generated.exitCode, 0);
        // At least the size asked for, and at most one timestamp frame and one
        // fully escaped data frame beyond it.
        QVERIFY(generated.bytes.size() >= 100000);
        QVERIFY(generated.bytes.size() < 100000 + 200);
        // A KISS frame begins and ends with the 0xC0 delimiter, so 0xC0 at both ends shows that no
        // frame was left half written at the size limit.
        QVERIFY(generated.bytes.startsWith('\xC0'));
        QVERIFY(generated.bytes.endsWith('\xC0'));
    }

    // Each row is a command line the generator must refuse. The unknown option follows a valid
    // --frames 1, so only the option itself is at fault.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no size") << QStringList();
        QTest::newRow("not a number")
            << QStringList{QStringLiteral("--frames"), QStringLiteral("ten")};
        QTest::newRow("unknown option") << QStringList{
            QStringLiteral("--frames"), QStringLiteral("1"), QStringLiteral("--fast")};
    }

    void usageErrors() {
        QFETCH(QStringList, arguments);
        const QString path = m_dir.filePath(QStringLiteral("usage.kss"));
        // A refused command line exits with 2, and the output file must not exist afterwards, not
        // even empty.
        QCOMPARE(generate(arguments, path).exitCode, 2);
        QVERIFY(!QFile::exists(path));
    }

private:
    QTemporaryDir m_dir;
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestGenerateKissLog)
#include "test_generate_kiss_log.moc"
