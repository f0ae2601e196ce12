// The sample pass generator: it must still write the committed sample byte for
// byte, and it must refuse bad use without writing anything half-way.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Generator = QStringLiteral(GENERATE_SAMPLE_PASS);
const QString CommittedSample = QStringLiteral(SAMPLE_PASS_FILE);

struct Run {
    int exitCode = -1;
    QByteArray standardError;
};

// A crash or a hang gives exit code -1.
Run runGenerator(const QStringList& arguments, const QString& workingDirectory = {}) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(Generator, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {process.exitCode(), process.readAllStandardError()};
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSamplePass final : public QObject {
    Q_OBJECT

private slots:
    void reproducesCommittedSample();
    void refusesBadUse_data();
    void refusesBadUse();
};

void TestSamplePass::reproducesCommittedSample() {
    const QByteArray committed = fileBytes(CommittedSample);
    QVERIFY2(!committed.isEmpty(), qPrintable(CommittedSample + QStringLiteral(" is missing")));
    QCOMPARE_LT(committed.size(), 1024 * 1024);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("pass.kss"));
    const Run run = runGenerator({output});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.standardError.isEmpty());

    const QByteArray generated = fileBytes(output);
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

void TestSamplePass::refusesBadUse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("no file") << QStringList{} << 2 << QStringLiteral("usage:");
    QTest::newRow("two files") << QStringList{QStringLiteral("a.kss"), QStringLiteral("b.kss")} << 2
                               << QStringLiteral("usage:");
    QTest::newRow("directory missing") << QStringList{QStringLiteral("missing/pass.kss")} << 1
                                       << QStringLiteral("cannot open missing/pass.kss");
    QTest::newRow("output is a directory")
        << QStringList{QStringLiteral(".")} << 1 << QStringLiteral("cannot open .");
}

void TestSamplePass::refusesBadUse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Run run = runGenerator(arguments, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromLocal8Bit(run.standardError).contains(message), qPrintable(message));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

QTEST_GUILESS_MAIN(TestSamplePass)
#include "test_sample_pass.moc"
