// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: a TNC named there is connected to at once
// and recorded into the folder given; a mistyped one is a usage error before
// any window shows.
#include "tests/support/program_run.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport = vantorel::testsupport;

namespace {

const QString Program = QStringLiteral(VANTOREL_WINDOW);

void offscreen(QProcess& process, const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + u"/.config");
    process.setProcessEnvironment(environment);
}

} // namespace

class TestWindowCommandLine final : public QObject {
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void startsReceivingAtOnce();
};

void TestWindowCommandLine::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no port") << QStringList{QStringLiteral("--kiss-tcp"),
                                            QStringLiteral("localhost")}
                             << QStringLiteral("--kiss-tcp");
    QTest::newRow("port out of range") << QStringList{QStringLiteral("--kiss-tcp=localhost:70000")}
                                       << QStringLiteral("--kiss-tcp");
    QTest::newRow("mistyped baud rate")
        << QStringList{QStringLiteral("--kiss-serial"), QStringLiteral("/dev/ttyUSB0:96OO")}
        << QStringLiteral("--kiss-serial");
    QTest::newRow("both sources") << QStringList{QStringLiteral("--kiss-tcp=localhost:8001"),
                                                 QStringLiteral("--kiss-serial=/dev/ttyUSB0")}
                                  << QStringLiteral("exclude each other");
    QTest::newRow("folder without source")
        << QStringList{QStringLiteral("--record-dir=/tmp")} << QStringLiteral("--record-dir");
    QTest::newRow("files while receiving")
        << QStringList{QStringLiteral("--kiss-tcp=localhost:8001"), QStringLiteral("pass.kss")}
        << QStringLiteral("while receiving");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--kiss-udp=localhost:8001")} << QStringLiteral("kiss-udp");
    QTest::newRow("value missing")
        << QStringList{QStringLiteral("--kiss-tcp")} << QStringLiteral("kiss-tcp");
    QTest::newRow("limits that cannot be read")
        << QStringList{QStringLiteral("--limits=/nonexistent/limits.ini")}
        << QStringLiteral("cannot read the limits '/nonexistent/limits.ini'");
    QTest::newRow("a password on the command line")
        << QStringList{QStringLiteral("--archive=postgresql://team:secret@db.example/vantorel")}
        << QStringLiteral("a password does not belong on the command line");
}

void TestWindowCommandLine::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir home;
    const testsupport::ProgramRun run = testsupport::runProgram(
        Program, arguments, [&](QProcess& p) { offscreen(p, home.path()); });
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(QString::fromUtf8(run.standardError).contains(message), run.standardError.constData());
    QVERIFY(run.standardOutput.isEmpty());
}

// The window connects as soon as it runs and records what the TNC sends into
// the folder of the command line.
void TestWindowCommandLine::startsReceivingAtOnce() {
    QTemporaryDir home;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QString folder = home.filePath(QStringLiteral("passes"));
    QProcess window;
    offscreen(window, home.path());
    window.start(Program, {QStringLiteral("--kiss-tcp"),
                           QStringLiteral("127.0.0.1:") + QString::number(server.serverPort()),
                           QStringLiteral("--record-dir"), folder});
    QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 20000));
    QTcpSocket* tnc = server.nextPendingConnection();
    const QByteArray frame("\xC0\x00\x01\x02\x03\xC0", 6);
    tnc->write(frame);
    tnc->flush();
    QString recording;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList found =
                QDir(folder).entryList({QStringLiteral("vantorel-*.kss")}, QDir::Files);
            if (found.size() != 1) {
                return false;
            }
            recording = QDir(folder).filePath(found.front());
            // The station's timestamp frame, then the TNC's frame.
            return QFileInfo(recording).size() > frame.size();
        },
        20000));
    window.terminate();
    QVERIFY(window.waitForFinished(20000));
    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().endsWith(frame));
}

QTEST_MAIN(TestWindowCommandLine)
#include "test_window_command_line.moc"
