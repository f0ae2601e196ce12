// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: a TNC named there is connected to at once
// and recorded into the folder given; a mistyped one is a usage error before
// any window shows.
#include "tests/support/program_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>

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

// The recordings in folder, named as bytes.
std::vector<std::string> recordingsIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with("vantorel-")) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

QByteArray contentOf(const std::string& path) {
    QFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        return {};
    }
    return file.readAll();
}

// The window started from a shell, so that the folder's name reaches it as
// the bytes given: QProcess takes its arguments as text.
void startWindow(QProcess& window, const QString& home, quint16 port, const QByteArray& folder) {
    offscreen(window, home);
    window.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec \"$0\" --kiss-tcp \"$1\" --record-dir \"$(printf \"$2\")\""),
                  Program, QStringLiteral("127.0.0.1:") + QString::number(port),
                  QString::fromLatin1(folder)});
}

} // namespace

class TestWindowCommandLine final : public QObject {
    Q_OBJECT

private slots:
    void usageErrors_data();
    void usageErrors();
    void startsReceivingAtOnce_data();
    void startsReceivingAtOnce();
    void endedBySignal_data();
    void endedBySignal();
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
// the folder of the command line, whatever bytes name it.
void TestWindowCommandLine::startsReceivingAtOnce_data() {
    QTest::addColumn<QByteArray>("folderName");
    QTest::addColumn<QByteArray>("printfName");
    QTest::newRow("plain name") << QByteArray("passes") << QByteArray("passes");
    QTest::newRow("name in no valid UTF-8")
        << QByteArray("passes\xFF\xFE") << QByteArray("passes\\377\\376");
}

void TestWindowCommandLine::startsReceivingAtOnce() {
    QFETCH(QByteArray, folderName);
    QFETCH(QByteArray, printfName);
    QTemporaryDir home;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const std::string folder =
        QByteArray(QFile::encodeName(home.path()) + '/' + folderName).toStdString();
    QProcess window;
    startWindow(window, home.path(), server.serverPort(),
                QFile::encodeName(home.path()) + '/' + printfName);
    QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 20000));
    QTcpSocket* tnc = server.nextPendingConnection();
    const QByteArray frame("\xC0\x00\x01\x02\x03\xC0", 6);
    tnc->write(frame);
    tnc->flush();
    std::string recording;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> found = recordingsIn(folder);
            if (found.size() != 1) {
                return false;
            }
            recording = found.front();
            // The station's timestamp frame, then the TNC's frame.
            return std::filesystem::file_size(recording) >
                   static_cast<std::uintmax_t>(frame.size());
        },
        20000));
    window.terminate();
    QVERIFY(window.waitForFinished(20000));
    QVERIFY(contentOf(recording).endsWith(frame));
    QCOMPARE(recordingsIn(folder).size(), std::size_t{1});
}

// Ended by SIGTERM or SIGINT, the window closes its recording as Stop does:
// a frame the TNC had not finished is recorded as it stands, a recording that
// received nothing is removed, and the program ends normally.
void TestWindowCommandLine::endedBySignal_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("sent");
    const QByteArray unfinished("\xC0\x00\x01\x02\x03\xC0\x00\x04\x05", 9);
    QTest::newRow("SIGTERM, a frame unfinished") << int{SIGTERM} << unfinished;
    QTest::newRow("SIGINT, a frame unfinished") << int{SIGINT} << unfinished;
    QTest::newRow("SIGTERM, nothing received") << int{SIGTERM} << QByteArray();
}

void TestWindowCommandLine::endedBySignal() {
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, sent);
    QTemporaryDir home;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const std::string folder = QByteArray(QFile::encodeName(home.path()) + "/passes").toStdString();
    QProcess window;
    startWindow(window, home.path(), server.serverPort(), QByteArray::fromStdString(folder));
    QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 20000));
    QTcpSocket* tnc = server.nextPendingConnection();
    QVERIFY(QTest::qWaitFor([&] { return recordingsIn(folder).size() == 1; }, 20000));
    const std::string recording = recordingsIn(folder).front();
    if (!sent.isEmpty()) {
        tnc->write(sent);
        tnc->flush();
        // The whole frame is recorded when it ends; the unfinished one waits.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return contentOf(recording).endsWith(QByteArray("\xC0\x00\x01\x02\x03\xC0", 6));
            },
            20000));
    }
    ::kill(static_cast<pid_t>(window.processId()), signalNumber);
    QVERIFY(window.waitForFinished(20000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);
    if (sent.isEmpty()) {
        QVERIFY(recordingsIn(folder).empty());
        return;
    }
    QVERIFY(contentOf(recording).endsWith(QByteArray("\xC0\x00\x04\x05\xC0", 5)));
}

QTEST_MAIN(TestWindowCommandLine)
#include "test_window_command_line.moc"
