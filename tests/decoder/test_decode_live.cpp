// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-decode receiving live, run as a user runs it, from a TNC played by
// a loopback server in the test, a pseudo-terminal, or a real Direwolf. What
// it writes live must be what its recording reads back, and every bad source
// must leave a clear state and lose nothing.
#include "tests/support/direwolf_tnc.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/free_port.h"
#include "tests/support/program_run.h"
#include "tools/kiss_log_builder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using vantorel::testsupport::DirewolfTnc;
using vantorel::testsupport::RadioFrame;
using vantorel::testsupport::readFile;
using vantorel::testsupport::writeFile;
namespace tools = vantorel::tools;

using vantorel::testsupport::freePort;
namespace {

constexpr int Timeout = 30000;

QString decoderPath() {
    return QStringLiteral(VANTOREL_DECODE_PATH);
}

std::string information(int i) {
    switch (i % 3) {
    case 0: {
        tools::EpsFields eps;
        for (std::size_t w = 0; w < eps.words.size(); ++w) {
            eps.words[w] = static_cast<std::uint16_t>(0xC0DB + i * 31 + w * 257);
        }
        eps.temperatures = {static_cast<std::uint8_t>(i), 0xC0, 0xDB};
        return tools::epsInformationField(eps);
    }
    case 1: {
        tools::RadioFields radio;
        for (std::size_t w = 0; w < radio.words.size(); ++w) {
            radio.words[w] = static_cast<std::uint16_t>(i * 1000 + w);
        }
        return tools::radioInformationField(radio);
    }
    default:
        return tools::statusInformationField(static_cast<std::uint16_t>(40000 + i));
    }
}

QByteArray pass(int frames, int first = 0) {
    tools::KissLogBuilder log;
    for (int i = first; i < first + frames; ++i) {
        log.data(information(i));
    }
    return QByteArray::fromStdString(log.bytes());
}

// "| count | hex" of each line, without the timestamp the station's clock gives.
QByteArrayList withoutTimestamps(const QByteArray& hexDump) {
    QByteArrayList lines;
    for (const QByteArray& line : hexDump.split('\n')) {
        if (!line.isEmpty()) {
            lines += line.mid(line.indexOf(" | "));
        }
    }
    return lines;
}

// What the decoder writes for each stream read as a file of its own.
QByteArrayList expectedLines(const QList<QByteArray>& streams, const QString& dir) {
    QByteArrayList lines;
    for (qsizetype i = 0; i < streams.size(); ++i) {
        const QString file = dir + u"/stream" + QString::number(i) + u".kss";
        writeFile(file, streams[i]);
        QProcess process;
        process.start(decoderPath(), {QStringLiteral("--hexdump"), file});
        process.waitForFinished(Timeout);
        lines += withoutTimestamps(process.readAllStandardOutput());
    }
    return lines;
}

// The decoder in a live session.
class LiveDecoder final {
public:
    // prepare may set the working directory or the channels before the start.
    explicit LiveDecoder(const QStringList& arguments, const QString& program = decoderPath(),
                         const std::function<void(QProcess&)>& prepare = {}) {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_error += m_process.readAllStandardError(); });
        // A sanitizer build keeps freed memory aside for a while; the memory
        // test measures the program's own, so it may keep little.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":quarantine_size_mb=1"));
        m_process.setProcessEnvironment(environment);
        if (prepare) {
            prepare(m_process);
        }
        m_process.start(program, arguments);
    }
    ~LiveDecoder() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    LiveDecoder(const LiveDecoder&) = delete;
    LiveDecoder& operator=(const LiveDecoder&) = delete;

    bool waitForLines(qsizetype count) {
        return QTest::qWaitFor([&] { return m_output.count('\n') >= count; }, Timeout);
    }
    bool waitForError(const QByteArray& text) {
        return QTest::qWaitFor([&] { return m_error.contains(text); }, Timeout);
    }
    // Sends the signal and waits for the end; the exit status, or -1 for a
    // crash or no end.
    int end(int signalNumber) {
        ::kill(static_cast<pid_t>(m_process.processId()), signalNumber);
        return finish();
    }
    int finish() {
        if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, Timeout) ||
            m_process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        m_output += m_process.readAllStandardOutput();
        m_error += m_process.readAllStandardError();
        return m_process.exitCode();
    }
    qint64 processId() const { return m_process.processId(); }
    const QByteArray& output() const { return m_output; }
    const QByteArray& error() const { return m_error; }

private:
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_error;
};

// A size of the process from /proc (VmRSS: now, VmHWM: its peak), in KiB.
qint64 residentKib(qint64 pid, const char* field) {
    QFile status(u"/proc/"_qs + QString::number(pid) + u"/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(qstrlen(field)))
                .trimmed()
                .split(' ')
                .front()
                .toLongLong();
        }
    }
    return -1;
}

// A pipe for the decoder's standard output (and standard error), read by the
// test or by nobody.
class OutputPipe final {
public:
    OutputPipe() { m_ok = ::pipe2(m_ends, O_CLOEXEC) == 0; }
    ~OutputPipe() {
        closeReadEnd();
        closeWriteEnd();
    }
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    bool isValid() const { return m_ok; }
    // Makes the pipe the child's standard output, and its standard error too.
    std::function<void(QProcess&)> asOutput(bool standardErrorToo) const {
        const int fd = m_ends[1];
        return [fd, standardErrorToo](QProcess& process) {
            process.setChildProcessModifier([fd, standardErrorToo] {
                ::dup2(fd, STDOUT_FILENO);
                if (standardErrorToo) {
                    ::dup2(fd, STDERR_FILENO);
                }
            });
        };
    }
    // Reads until lines line feeds have come; false when they do not.
    bool readLines(qsizetype lines) {
        while (m_read.count('\n') < lines) {
            pollfd poll{m_ends[0], POLLIN, 0};
            char buffer[4096];
            if (::poll(&poll, 1, Timeout) != 1) {
                return false;
            }
            const ssize_t got = ::read(m_ends[0], buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            m_read.append(buffer, got);
        }
        return true;
    }
    // The reader goes away.
    void closeReadEnd() { closeEnd(m_ends[0]); }
    // Once the child has it: the pipe ends with the child.
    void closeWriteEnd() { closeEnd(m_ends[1]); }

private:
    static void closeEnd(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    int m_ends[2] = {-1, -1};
    bool m_ok = false;
    QByteArray m_read;
};

} // namespace

class TestDecodeLive final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A session against a TCP server that serves each stream on a connection
    // of its own; the session ends by a signal once everything is shown.
    void tcpSession_data() {
        QTest::addColumn<QList<QByteArray>>("streams");
        QTest::addColumn<int>("signalNumber");

        const QByteArray frames = pass(30);
        QTest::newRow("a pass, SIGTERM") << QList<QByteArray>{frames} << SIGTERM;
        QTest::newRow("a pass, SIGINT") << QList<QByteArray>{frames} << SIGINT;
        const qsizetype cut = frames.indexOf('\xDB', frames.size() / 2) + 1;
        QTest::newRow("closed mid-frame, then a new connection")
            << QList<QByteArray>{frames.left(cut), frames.mid(cut)} << SIGTERM;
        QByteArray noise(4096, '\0');
        QRandomGenerator generator(11);
        generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QTest::newRow("random bytes, then a pass") << QList<QByteArray>{noise, pass(6)} << SIGTERM;
    }

    void tcpSession() {
        QFETCH(QList<QByteArray>, streams);
        QFETCH(int, signalNumber);
        // Random bytes, and the tail of a frame a new connection starts with.
        const bool bytesOutside = !QByteArray(QTest::currentDataTag()).startsWith("a pass");

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString recording = path("tcp.kss");
        const QString csv = path("tcp.csv");
        const QString json = path("tcp.json");
        QFile::remove(recording);
        const QByteArrayList expected = expectedLines(streams, m_dir.path());
        QVERIFY(!expected.isEmpty());

        LiveDecoder decoder({QStringLiteral("--kiss-tcp"),
                             u"127.0.0.1:"_qs + QString::number(server.serverPort()),
                             QStringLiteral("--record"), recording, QStringLiteral("--hexdump"),
                             QStringLiteral("--csv"), csv, QStringLiteral("--json"), json});
        qsizetype linesServed = 0;
        for (qsizetype i = 0; i < streams.size(); ++i) {
            QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, Timeout));
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            socket->write(streams[i]);
            QVERIFY(socket->waitForBytesWritten(Timeout));
            linesServed += expectedLines({streams[i]}, m_dir.path()).size();
            if (i + 1 < streams.size()) {
                socket->disconnectFromHost();
                QVERIFY(decoder.waitForError("lost 127.0.0.1"));
            } else {
                // Shown while the connection is up: written frame by frame.
                QVERIFY2(decoder.waitForLines(linesServed), decoder.error().constData());
            }
        }
        QCOMPARE(decoder.end(signalNumber), 0);
        QVERIFY(decoder.error().contains("connected to 127.0.0.1:"));
        QCOMPARE(withoutTimestamps(decoder.output()), expected);

        // The session's totals follow the record counts: every frame shown,
        // each kind, and the connections after the first.
        const QRegularExpressionMatch totals =
            QRegularExpression(
                QStringLiteral("\nEPS: (\\d+) \\| Radio: (\\d+) \\| Status: (\\d+)\n"
                               "127\\.0\\.0\\.1:\\d+: (\\d+) frames \\(EPS (\\d+), "
                               "Radio (\\d+), Status (\\d+)\\), (\\d+) bytes? outside "
                               "frames, (\\d+) reconnects?\n"))
                .match(QString::fromUtf8(decoder.error()));
        QVERIFY2(totals.hasMatch(), decoder.error().constData());
        QCOMPARE(totals.captured(4).toLongLong(), expected.size());
        for (int kind = 1; kind <= 3; ++kind) {
            QCOMPARE(totals.captured(4 + kind), totals.captured(kind));
        }
        QCOMPARE(totals.captured(8).toInt() > 0, bytesOutside);
        QCOMPARE(totals.captured(9).toLongLong(), streams.size() - 1);

        // The recording reads back to the same hex dump, CSV and JSON lines.
        const ProgramRunResult readBack = readRecording(recording);
        QCOMPARE(readBack.hexDump, decoder.output());
        QCOMPARE(readBack.csv, readFile(csv));
        QCOMPARE(readBack.json, readFile(json));
        QVERIFY(!readFile(json).isEmpty());
    }

    // The TNC is not up yet: the decoder keeps trying and then takes the pass.
    void refusedUntilTheServerComes() {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        const QString recording = path("refused.kss");
        QFile::remove(recording);
        LiveDecoder decoder({QStringLiteral("--kiss-tcp"), u"127.0.0.1:"_qs + QString::number(port),
                             QStringLiteral("--record"), recording, QStringLiteral("--hexdump")});
        QVERIFY2(decoder.waitForError("retrying in"), decoder.error().constData());
        QVERIFY(decoder.error().contains("refused"));

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, Timeout));
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        socket->write(pass(5));
        QVERIFY(socket->waitForBytesWritten(Timeout));
        QVERIFY(decoder.waitForLines(5));
        QCOMPARE(decoder.end(SIGTERM), 0);
        QCOMPARE(readRecording(recording).hexDump, decoder.output());
    }

    // Ended while waiting to try again: a clean end, and standard error holds
    // the decoder's own lines only.
    void endedBetweenAttempts() {
        const quint16 port = freePort();
        QVERIFY(port != 0);
        const QString recording = path("between.kss");
        QFile::remove(recording);
        LiveDecoder decoder({QStringLiteral("--kiss-tcp"), u"127.0.0.1:"_qs + QString::number(port),
                             QStringLiteral("--record"), recording});
        QVERIFY2(decoder.waitForError("retrying in"), decoder.error().constData());
        QCOMPARE(decoder.end(SIGINT), 0);
        for (const QByteArray& line : decoder.error().split('\n')) {
            QVERIFY2(line.isEmpty() || line.startsWith("vantorel-decode: ") ||
                         line.startsWith("EPS: "),
                     line.constData());
        }
        QVERIFY(decoder.error().contains("stopped receiving"));
        QVERIFY(decoder.error().contains(": nothing received; no recording kept\n"));
        QVERIFY(!QFile::exists(recording));
    }

    // A server that takes the connection and never sends: connected with no
    // frames, and a clean end with empty outputs.
    void silentServer() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString recording = path("silent.kss");
        const QString csv = path("silent.csv");
        QFile::remove(recording);
        LiveDecoder decoder({QStringLiteral("--kiss-tcp"),
                             u"127.0.0.1:"_qs + QString::number(server.serverPort()),
                             QStringLiteral("--record"), recording, QStringLiteral("--csv"), csv});
        QVERIFY(decoder.waitForError("with 0 frames"));
        QCOMPARE(decoder.end(SIGTERM), 0);
        QVERIFY(decoder.output().isEmpty());
        // No empty recording is left, as in the window, and that is told.
        QVERIFY(!QFile::exists(recording));
        QVERIFY2(decoder.error().contains(
                     QByteArray(":" + QByteArray::number(server.serverPort()) +
                                ": nothing received; no recording kept\nEPS: 0 | Radio: 0 | "
                                "Status: 0\n")),
                 decoder.error().constData());
        QVERIFY(readFile(csv).startsWith("utc;"));
    }

    // A frame that never ends holds bounded memory, and the session still
    // ends cleanly.
    void frameThatNeverEnds() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString recording = path("endless.kss");
        QFile::remove(recording);
        LiveDecoder decoder({QStringLiteral("--kiss-tcp"),
                             u"127.0.0.1:"_qs + QString::number(server.serverPort()),
                             QStringLiteral("--record"), recording});
        QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, Timeout));
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        const QByteArray chunk(1 << 20, 'A');
        socket->write(pass(3) + QByteArray("\xC0\x00", 2));
        const auto send = [&](int megabytes) {
            for (int i = 0; i < megabytes; ++i) {
                socket->write(chunk);
                if (!socket->waitForBytesWritten(Timeout)) {
                    return false;
                }
            }
            QTest::qWait(300);
            return true;
        };
        // What the first megabytes cost, the program's own size included, is
        // the base; the next ones must add next to nothing.
        QVERIFY(send(8));
        const qint64 base = residentKib(decoder.processId(), "VmRSS:");
        QVERIFY(send(120));
        const qint64 peak = residentKib(decoder.processId(), "VmHWM:");
        QVERIFY(base > 0 && peak > 0);
        QVERIFY2(
            peak - base < 4 * 1024,
            qPrintable(u"%1 KiB after 8 MiB, peak %2 KiB after 128 MiB"_qs.arg(base).arg(peak)));
        QCOMPARE(decoder.end(SIGTERM), 0);
        // The three whole frames read back; the endless one is cut off.
        QCOMPARE(withoutTimestamps(readRecording(recording).hexDump).mid(0, 3),
                 expectedLines({pass(3)}, m_dir.path()));
    }

    // A frame longer than the reader keeps is shown as it is recorded: cut at
    // the limit, and said so. What was shown is what reads back, for every size.
    void frameBeyondTheLimit_data() {
        QTest::addColumn<qint64>("positions");
        constexpr qint64 Limit = qint64{1} << 20;
        QTest::newRow("at the limit") << Limit;
        QTest::newRow("one beyond") << Limit + 1;
        QTest::newRow("three times the limit") << 3 * Limit;
    }

    void frameBeyondTheLimit() {
        QFETCH(qint64, positions);
        constexpr qint64 Limit = qint64{1} << 20;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString recording = path("long.kss");
        QFile::remove(recording);
        LiveDecoder decoder({QStringLiteral("--kiss-tcp"),
                             u"127.0.0.1:"_qs + QString::number(server.serverPort()),
                             QStringLiteral("--record"), recording, QStringLiteral("--hexdump")});
        QVERIFY(server.waitForNewConnection(Timeout));
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        socket->write(QByteArray("\xC0\x00", 2) + QByteArray(positions - 1, 'A') + pass(2));
        QVERIFY(socket->waitForBytesWritten(Timeout));
        QVERIFY2(decoder.waitForLines(3), decoder.error().constData());
        QCOMPARE(decoder.end(SIGTERM), 0);

        const QByteArrayList lines = withoutTimestamps(decoder.output());
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith(
            QByteArray(" | " + QByteArray::number(std::min(positions, Limit) + 1) + " | 41 41 ")));
        QCOMPARE(readRecording(recording).hexDump, decoder.output());
        const bool cut = positions > Limit;
        QCOMPARE(decoder.error().contains("vantorel-decode: a frame longer than 1048576 bytes was "
                                          "cut to that length, shown and recorded alike\n"),
                 cut);
        QCOMPARE(decoder.error().contains(", 1 frame cut to 1048576 bytes\n"), cut);
    }

    // File names are bytes: a recording named in no valid UTF-8 is created
    // under exactly that name and named so in the messages; one that received
    // nothing is removed all the same.
    void recordingNameOfAnyBytes_data() {
        QTest::addColumn<bool>("framesSent");
        QTest::newRow("a pass recorded") << true;
        QTest::newRow("nothing received") << false;
    }

    void recordingNameOfAnyBytes() {
        QFETCH(bool, framesSent);
        const QString folder = path(framesSent ? "bytes-pass" : "bytes-none");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QByteArray name("bad\xFF\xFE.kss");
        const QByteArray file = QFile::encodeName(folder) + '/' + name;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The name goes through the shell as bytes: QProcess takes its
        // arguments as text.
        LiveDecoder decoder(
            {QStringLiteral("-c"),
             QStringLiteral(
                 "exec \"$0\" --kiss-tcp \"$1\" --record \"$(printf 'bad\\377\\376.kss')\" "
                 "--hexdump"),
             decoderPath(), u"127.0.0.1:"_qs + QString::number(server.serverPort())},
            QStringLiteral("/bin/sh"),
            [&](QProcess& process) { process.setWorkingDirectory(folder); });
        QVERIFY2(decoder.waitForError("connected to"), decoder.error().constData());
        QVERIFY(
            decoder.error().contains(QByteArray("vantorel-decode: recording to '" + name + "'\n")));
        struct stat status {};
        QCOMPARE(::stat(file.constData(), &status), 0);
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        if (framesSent) {
            socket->write(pass(4));
            QVERIFY(socket->waitForBytesWritten(Timeout));
            QVERIFY(decoder.waitForLines(4));
        }
        QCOMPARE(decoder.end(SIGTERM), 0);
        // Qt lists such a name as text it cannot open again: counted as bytes.
        const auto files = std::distance(
            std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString()),
            std::filesystem::directory_iterator());
        QCOMPARE(files, framesSent ? 1 : 0);
        if (!framesSent) {
            QVERIFY(decoder.error().contains(": nothing received; no recording kept\n"));
            QVERIFY(::stat(file.constData(), &status) != 0);
            return;
        }
        const QString plain = folder + u"/plain.kss";
        QCOMPARE(::rename(file.constData(), QFile::encodeName(plain).constData()), 0);
        QCOMPARE(readRecording(plain).hexDump, decoder.output());
    }

    // A serial "device" that can never be one ends the session at once,
    // before anything is created, rather than being tried for ever.
    void notASerialDevice_data() {
        QTest::addColumn<QString>("device");
        QTest::newRow("regular file") << QStringLiteral("@/file.kss");
        QTest::newRow("directory") << QStringLiteral("@");
        QTest::newRow("/dev/null") << QStringLiteral("/dev/null");
        QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero");
    }

    void notASerialDevice() {
        QFETCH(QString, device);
        const QString folder = path("serial");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + u"/file.kss", pass(2)));
        device.replace(u'@', folder);
        const QString recording = folder + u"/rec.kss";
        const auto run = vantorel::testsupport::runProgram(
            decoderPath(),
            {QStringLiteral("--kiss-serial"), device, QStringLiteral("--record"), recording}, {},
            10000);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.standardError, "vantorel-decode: cannot receive from " +
                                        QFile::encodeName(device) +
                                        " (9600 Bd): not a serial device\n");
        QVERIFY(!QFile::exists(recording));
    }

    // A write error of the recording after it was created: told at once,
    // reception goes on, and the exit status says so at the end.
    void recordingWriteFails() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString recording = path("full.kss");
        QFile::remove(recording);
        std::unique_ptr<LiveDecoder> decoder;
        {
            // The decoder keeps the limit it starts with.
            const vantorel::testsupport::FileSizeLimit limit(300);
            decoder = std::make_unique<LiveDecoder>(
                QStringList{QStringLiteral("--kiss-tcp"),
                            u"127.0.0.1:"_qs + QString::number(server.serverPort()),
                            QStringLiteral("--record"), recording, QStringLiteral("--hexdump")});
            QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, Timeout));
        }
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        const QByteArray frames = pass(12);
        for (qsizetype at = 0; at < frames.size(); at += 60) {
            socket->write(frames.mid(at, 60));
            QVERIFY(socket->waitForBytesWritten(Timeout));
            QTest::qWait(2);
        }
        QVERIFY2(decoder->waitForLines(12), decoder->error().constData());
        QVERIFY(decoder->error().contains("cannot write the recording"));
        QCOMPARE(decoder->end(SIGTERM), 1);
        QCOMPARE(decoder->error().count("cannot write the recording"), 1);
        QCOMPARE(withoutTimestamps(decoder->output()), expectedLines({frames}, m_dir.path()));
    }

    // A reader of standard output that goes away (a pager quit) ends that
    // output alone: reception and recording go on, the other outputs are
    // completed, and the status and a line say what happened.
    void readerOfStandardOutputGone_data() {
        QTest::addColumn<int>("linesReadFirst");
        QTest::newRow("gone before the first line") << 0;
        QTest::newRow("gone after a few lines") << 5;
    }

    void readerOfStandardOutputGone() {
        QFETCH(int, linesReadFirst);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString recording = path("gone.kss");
        const QString json = path("gone.json");
        QFile::remove(recording);
        OutputPipe pipe;
        QVERIFY(pipe.isValid());
        if (linesReadFirst == 0) {
            pipe.closeReadEnd();
        }
        LiveDecoder decoder({QStringLiteral("--kiss-tcp"),
                             u"127.0.0.1:"_qs + QString::number(server.serverPort()),
                             QStringLiteral("--record"), recording, QStringLiteral("--hexdump"),
                             QStringLiteral("--json"), json},
                            decoderPath(), pipe.asOutput(false));
        QVERIFY(server.waitForNewConnection(Timeout));
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        const QByteArray first = pass(10);
        const QByteArray second = pass(10, 10);
        socket->write(first);
        QVERIFY(socket->waitForBytesWritten(Timeout));
        if (linesReadFirst > 0) {
            QVERIFY(pipe.readLines(linesReadFirst));
            pipe.closeReadEnd();
        }
        socket->write(second);
        QVERIFY(socket->waitForBytesWritten(Timeout));
        QVERIFY2(decoder.waitForError(
                     "standard output was closed by its reader; reception and recording go on"),
                 decoder.error().constData());
        QVERIFY(QTest::qWaitFor(
            [&] { return QFileInfo(recording).size() >= first.size() + second.size(); }, Timeout));
        QCOMPARE(decoder.end(SIGTERM), 1);

        const QRegularExpression told(
            QStringLiteral("standard output was closed by its reader; (\\d+) lines not written\n"));
        const QRegularExpressionMatch match = told.match(QString::fromUtf8(decoder.error()));
        QVERIFY2(match.hasMatch(), decoder.error().constData());
        QVERIFY(match.captured(1).toInt() >= 10);
        // Everything received is recorded, and the JSON lines are complete.
        const ProgramRunResult readBack = readRecording(recording);
        QCOMPARE(withoutTimestamps(readBack.hexDump),
                 expectedLines({first + second}, m_dir.path()));
        QCOMPARE(readFile(json), readBack.json);
        QVERIFY(QDir(m_dir.path())
                    .entryList({QStringLiteral(".gone.json.*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
    }

    // A reader of standard output that reads nothing (a pager at rest, a
    // terminal stopped with Ctrl+S) never stops the recording, and a signal
    // still ends the session; what the reader could not take is told. With
    // standard error in the same pipe, the messages wait too, and the
    // session must not.
    void stalledReader_data() {
        QTest::addColumn<bool>("standardErrorToo");
        QTest::newRow("standard output") << false;
        QTest::newRow("standard output and standard error") << true;
    }

    void stalledReader() {
        QFETCH(bool, standardErrorToo);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString recording = path("stalled.kss");
        QFile::remove(recording);
        OutputPipe pipe;
        QVERIFY(pipe.isValid());
        LiveDecoder decoder({QStringLiteral("--kiss-tcp"),
                             u"127.0.0.1:"_qs + QString::number(server.serverPort()),
                             QStringLiteral("--record"), recording, QStringLiteral("--hexdump")},
                            decoderPath(), pipe.asOutput(standardErrorToo));
        QVERIFY(server.waitForNewConnection(Timeout));
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        // Many times what a pipe holds.
        const QByteArray frames = pass(3000);
        socket->write(frames);
        QVERIFY(socket->waitForBytesWritten(Timeout));
        QVERIFY2(
            QTest::qWaitFor([&] { return QFileInfo(recording).size() >= frames.size(); }, Timeout),
            qPrintable(
                u"%1 of %2 bytes recorded"_qs.arg(QFileInfo(recording).size()).arg(frames.size())));
        QCOMPARE(decoder.end(SIGTERM), 1);
        if (!standardErrorToo) {
            QVERIFY2(decoder.error().contains("vantorel-decode: standard output could not take "),
                     decoder.error().constData());
            QVERIFY(decoder.error().contains("still waiting when the session ended)\n"));
        }
        QCOMPARE(withoutTimestamps(readRecording(recording).hexDump),
                 expectedLines({frames}, m_dir.path()));
    }

    // Without --record a session records to vantorel-YYYYMMDD-HHMMSS.kss in
    // the current folder; when another session of the same second has that
    // name, to the next free one.
    void recordingNameTakenInTheSameSecond() {
        const QString folder = path("same-second");
        QVERIFY(QDir().mkpath(folder));
        // Every name of the coming seconds is taken, as by a session started
        // a moment before.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QStringList taken;
        for (int second = -1; second <= 30; ++second) {
            taken +=
                u"vantorel-"_qs + now.addSecs(second).toString(u"yyyyMMdd-HHmmss"_qs) + u".kss"_qs;
            QVERIFY(writeFile(folder + u'/' + taken.back(), QByteArray("earlier pass")));
        }
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        LiveDecoder decoder(
            {QStringLiteral("--kiss-tcp"), u"127.0.0.1:"_qs + QString::number(server.serverPort()),
             QStringLiteral("--hexdump")},
            decoderPath(), [&](QProcess& process) { process.setWorkingDirectory(folder); });
        QVERIFY2(decoder.waitForError("connected to"), decoder.error().constData());
        // A recording that received nothing would not stay.
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        socket->write(pass(1));
        QVERIFY(socket->waitForBytesWritten(Timeout));
        QVERIFY(decoder.waitForLines(1));
        QCOMPARE(decoder.end(SIGINT), 0);
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("recording to '(vantorel-\\d{8}-\\d{6})-2\\.kss'"))
                .match(QString::fromUtf8(decoder.error()));
        QVERIFY2(match.hasMatch(), decoder.error().constData());
        QVERIFY(taken.contains(match.captured(1) + u".kss"_qs));
        QVERIFY(QFile::exists(folder + u'/' + match.captured(1) + u"-2.kss"_qs));
        for (const QString& name : taken) {
            QCOMPARE(readFile(folder + u'/' + name), QByteArray("earlier pass"));
        }
    }

    // The usage errors of a live session: exit status 2, nothing connected.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        const auto list = [](std::initializer_list<const char*> items) {
            QStringList result;
            for (const char* item : items) {
                result << QString::fromLatin1(item);
            }
            return result;
        };
        QTest::newRow("no port") << list({"--kiss-tcp", "localhost"}) << QByteArray("--kiss-tcp");
        QTest::newRow("port out of range")
            << list({"--kiss-tcp", "localhost:70000"}) << QByteArray("--kiss-tcp");
        QTest::newRow("baud not a number")
            << list({"--kiss-serial", "/dev/ttyUSB0:fast"}) << QByteArray("--kiss-serial");
        QTest::newRow("both sources")
            << list({"--kiss-tcp", "localhost:8001", "--kiss-serial", "/dev/ttyUSB0"})
            << QByteArray("cannot be given together");
        QTest::newRow("a file as well")
            << list({"--kiss-tcp", "localhost:8001", "a.kss"}) << QByteArray("reads no FILE");
        QTest::newRow("record without a source")
            << list({"--record", "x.kss", "a.kss"}) << QByteArray("--record needs");
        QTest::newRow("source without a value")
            << list({"--kiss-tcp"}) << QByteArray("--kiss-tcp needs a HOST:PORT");
        // The recording against the other outputs, as file mode compares them:
        // by device and inode, or where a new file will be. "@" stands for the
        // folder the program runs in, which holds link.kss, a link to rec.kss.
        QTest::newRow("recording is the CSV")
            << list({"--kiss-tcp", "localhost:8001", "--record", "rec.kss", "--csv", "rec.kss"})
            << QByteArray("--record and --csv name the same file 'rec.kss'");
        QTest::newRow("recording is the CSV by ./")
            << list({"--kiss-tcp", "localhost:8001", "--record", "rec.kss", "--csv", "./rec.kss"})
            << QByteArray("--record and --csv name the same file './rec.kss'");
        QTest::newRow("recording is the JSON by its full path")
            << list({"--kiss-tcp", "localhost:8001", "--record", "rec.kss", "--json", "@/rec.kss"})
            << QByteArray("--record and --json name the same file '@/rec.kss'");
        QTest::newRow("the CSV is a link to the recording")
            << list({"--kiss-tcp", "localhost:8001", "--record", "rec.kss", "--csv", "link.kss"})
            << QByteArray("--record and --csv name the same file 'link.kss'");
        QTest::newRow("the recording by a link, the JSON by its name")
            << list({"--kiss-tcp", "localhost:8001", "--json", "sub/../rec.kss", "--record",
                     "link.kss"})
            << QByteArray("--record and --json name the same file 'sub/../rec.kss'");
    }

    void usageErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const QString folder = path("usage");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder + u"/sub"));
        QVERIFY(QFile::link(QStringLiteral("rec.kss"), folder + u"/link.kss"));
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::System |
                                                          QDir::Hidden | QDir::NoDotAndDotDot);
        for (QString& argument : arguments) {
            argument.replace(u'@', folder);
        }
        const auto run =
            vantorel::testsupport::runProgram(decoderPath(), arguments, [&](QProcess& process) {
                process.setWorkingDirectory(folder);
            });
        QCOMPARE(run.exitCode, 2);
        message.replace('@', QFile::encodeName(folder));
        QVERIFY2(run.standardError.contains(message), run.standardError.constData());
        QVERIFY(run.standardError.contains("Usage: vantorel-decode"));
        // Nothing made: no recording, no output.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                        QDir::NoDotAndDotDot),
                 before);
    }

    // The program finds its live module as installed, in the library folder
    // beside its own; without the module a live run names the file it could
    // not load before it connects, and files are read as ever.
    void moduleLocation_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("module installed") << true;
        QTest::newRow("module missing") << false;
    }

    void moduleLocation() {
        QFETCH(bool, installed);
        const QString prefix = path(installed ? "installed" : "missing");
        QVERIFY(QDir().mkpath(prefix + u"/bin"));
        const QString program = prefix + u"/bin/vantorel-decode";
        QVERIFY(QFile::copy(decoderPath(), program));
        const QString module = QDir::cleanPath(prefix + u"/bin/" VANTOREL_LIVE_MODULE_DIR) +
                               u"/vantorel-decode-live.so";
        if (installed) {
            QVERIFY(QDir().mkpath(QFileInfo(module).path()));
            QVERIFY(QFile::copy(QStringLiteral(VANTOREL_LIVE_MODULE_PATH), module));
        }
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString recording = prefix + u"/pass.kss";
        LiveDecoder decoder({QStringLiteral("--kiss-tcp"),
                             u"127.0.0.1:"_qs + QString::number(server.serverPort()),
                             QStringLiteral("--record"), recording},
                            program);
        if (installed) {
            QVERIFY(server.waitForNewConnection(Timeout));
            QVERIFY2(decoder.waitForError("connected to 127.0.0.1:"), decoder.error().constData());
            QCOMPARE(decoder.end(SIGINT), 0);
            QVERIFY(decoder.error().contains(": nothing received; no recording kept\n"));
            return;
        }
        QCOMPARE(decoder.finish(), 1);
        const QByteArray message = "vantorel-decode: cannot load the live reception module '" +
                                   QFile::encodeName(module) + "': ";
        QVERIFY2(decoder.error().startsWith(message), decoder.error().constData());
        QVERIFY(!server.waitForNewConnection(100));
        QVERIFY(!QFile::exists(recording));
        const QString log = prefix + u"/log.kss";
        QVERIFY(writeFile(log, pass(3)));
        const auto run =
            vantorel::testsupport::runProgram(program, {QStringLiteral("--hexdump"), log});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput.count('\n'), 3);
    }

    // A recording that cannot be created ends the decoder before it connects,
    // and an existing file is left as it was.
    void recordingCannotBeCreated() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString recording = path("existing.kss");
        QVERIFY(writeFile(recording, QByteArray("earlier pass")));
        const auto run = vantorel::testsupport::runProgram(
            decoderPath(),
            {QStringLiteral("--kiss-tcp"), u"127.0.0.1:"_qs + QString::number(server.serverPort()),
             QStringLiteral("--record"), recording});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("cannot create the recording"),
                 run.standardError.constData());
        QVERIFY(!server.waitForNewConnection(100));
        QCOMPARE(readFile(recording), QByteArray("earlier pass"));
    }

    // A serial TNC on a pseudo-terminal.
    void serialSession() {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        const QString recording = path("serial.kss");
        QFile::remove(recording);
        LiveDecoder decoder({QStringLiteral("--kiss-serial"),
                             QString::fromLocal8Bit(name) + u":19200"_qs,
                             QStringLiteral("--record"), recording, QStringLiteral("--hexdump")});
        QVERIFY2(decoder.waitForError("connected to"), decoder.error().constData());
        const QByteArray frames = pass(9);
        QCOMPARE(::write(master, frames.constData(), static_cast<std::size_t>(frames.size())),
                 static_cast<ssize_t>(frames.size()));
        QVERIFY(decoder.waitForLines(9));
        QCOMPARE(decoder.end(SIGTERM), 0);
        ::close(slave);
        ::close(master);
        QCOMPARE(withoutTimestamps(decoder.output()), expectedLines({frames}, m_dir.path()));
        QCOMPARE(readRecording(recording).hexDump, decoder.output());
    }

    // A real TNC: a pass goes through Direwolf, which is restarted between its
    // two halves; nothing it served is lost, and the recording reads back.
    void direwolfRestart() {
        if (!DirewolfTnc::toolsInstalled()) {
            QSKIP("direwolf and gen_packets are not installed");
        }
        const quint16 port = freePort();
        const QString recording = path("direwolf.kss");
        QFile::remove(recording);
        QList<RadioFrame> firstHalf;
        QList<RadioFrame> secondHalf;
        for (int i = 0; i < 12; ++i) {
            (i < 6 ? firstHalf : secondHalf) +=
                RadioFrame{"QZ9ZQ", "CQ", QByteArray::fromStdString(information(i))};
        }
        LiveDecoder decoder({QStringLiteral("--kiss-tcp"), u"127.0.0.1:"_qs + QString::number(port),
                             QStringLiteral("--record"), recording, QStringLiteral("--hexdump")});
        qsizetype served = 0;
        for (const auto& half : {firstHalf, secondHalf}) {
            DirewolfTnc tnc(port);
            const QByteArray audio = tnc.modulate(half);
            QVERIFY2(!audio.isEmpty(), qPrintable(tnc.errorString()));
            QVERIFY2(tnc.start(), qPrintable(tnc.errorString()));
            QVERIFY2(tnc.waitForClient(Timeout), tnc.output().constData());
            QVERIFY(tnc.play(audio));
            // Direwolf exits at the end of its audio even while frames it has
            // demodulated still wait to be served: end it only once they were.
            served += half.size();
            QVERIFY2(decoder.waitForLines(served), decoder.error().constData());
            QVERIFY2(tnc.finish(), qPrintable(tnc.errorString()));
        }
        QCOMPARE(decoder.end(SIGTERM), 0);
        QByteArrayList expected;
        for (int i = 0; i < 12; ++i) {
            tools::KissLogBuilder log;
            log.data(information(i));
            expected += expectedLines({QByteArray::fromStdString(log.bytes())}, m_dir.path());
        }
        QCOMPARE(withoutTimestamps(decoder.output()), expected);
        QCOMPARE(readRecording(recording).hexDump, decoder.output());
    }

private:
    struct ProgramRunResult {
        QByteArray hexDump;
        QByteArray csv;
        QByteArray json;
    };

    ProgramRunResult readRecording(const QString& recording) {
        const QString csv = path("readback.csv");
        const QString json = path("readback.json");
        const auto run = vantorel::testsupport::runProgram(
            decoderPath(), {QStringLiteral("--hexdump"), QStringLiteral("--csv"), csv,
                            QStringLiteral("--json"), json, recording});
        return {run.standardOutput, readFile(csv), readFile(json)};
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestDecodeLive)
#include "test_decode_live.moc"
