// SPDX-License-Identifier: GPL-3.0-or-later
// A live reception against a TNC played by a loopback server in the test:
// what is shown live must be what the recording reads back, frame for frame,
// and each connection must be read as a file of its bytes would be, however
// the bytes are split and whatever the listener does between frames.
#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"
#include "live/reception.h"
#include "tests/support/file_size_limit.h"
#include "tools/kiss_log_builder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using vantorel::core::ChannelGroup;
using vantorel::core::KissReader;
using vantorel::core::TelemetryStore;
using vantorel::live::ConnectionState;
using vantorel::live::Reception;
using vantorel::live::TcpEndpoint;
namespace core = vantorel::core;
namespace tools = vantorel::tools;
using namespace std::chrono_literals;

namespace {

constexpr int Timeout = 20000;

// The window's and the decoder's part, as far as a test can tell: every line
// and record kept. The reception never asks it to run the event loop.
class Listener final : public core::ReaderListener {
public:
    void showTimestamp(std::string_view) override {}
    void addHexDumpLine(std::string_view line) override { lines.emplace_back(line); }
    void recordStored(ChannelGroup group, int slot) override {
        stored.push_back(static_cast<int>(group) * 100000 + slot);
    }
    void yieldToEvents() override { ++yields; }
    void fileFinished() override {}

    int yields = 0;
    std::vector<std::string> lines;
    std::vector<int> stored;
};

// A reader of the log bytes as one file: its lines and store.
struct FileReading {
    explicit FileReading(const QByteArray& bytes) {
        store.resetCounts();
        reader.readKissBytes({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size())});
    }
    TelemetryStore store;
    Listener listener;
    KissReader reader{store, listener};
};

// Every slice of bytes a turn of its own: turns end between any two slices.
struct Session {
    Session() {
        reception.setSecondLength(50ms);
        reception.setTurnLength(0ms);
    }
    TelemetryStore store;
    Listener listener;
    Reception reception{store, listener};
};

// "ts | count | hex" without the timestamp, which live comes from the clock.
std::vector<std::string> withoutTimestamps(const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        result.push_back(line.substr(line.find(" | ")));
    }
    return result;
}

// Every record of every group, as text.
QStringList records(const TelemetryStore& store) {
    QStringList list;
    for (int g = 0; g < core::GroupCount; ++g) {
        const auto group = static_cast<ChannelGroup>(g);
        for (int n = 1; n <= store.count(group); ++n) {
            const core::TelemetryRecord& record = store.record(group, n);
            QString text = QString::number(g) + u' ' + QString::fromLatin1(record.timestamp.view());
            for (const double value : record.values) {
                text += u' ' + QString::number(value, 'g', 17);
            }
            list += text;
        }
    }
    return list;
}

QByteArray pass(int frames, bool tncTimestamps) {
    tools::KissLogBuilder log;
    for (int i = 0; i < frames; ++i) {
        if (tncTimestamps && i % 4 == 0) {
            log.timestamp("2026-12-13 04:10:0" + std::to_string(i / 4) + " UTC");
        }
        switch (i % 3) {
        case 0: {
            tools::EpsFields eps;
            for (std::size_t w = 0; w < eps.words.size(); ++w) {
                eps.words[w] = static_cast<std::uint16_t>(0xC0DB + i * 31 + w * 257);
            }
            eps.temperatures = {static_cast<std::uint8_t>(i), 0xC0, 0xDB};
            log.eps(eps);
            break;
        }
        case 1: {
            tools::RadioFields radio;
            for (std::size_t w = 0; w < radio.words.size(); ++w) {
                radio.words[w] = static_cast<std::uint16_t>(i * 1000 + w);
            }
            log.radio(radio);
            break;
        }
        default:
            log.status(static_cast<std::uint16_t>(40000 + i));
        }
    }
    return QByteArray::fromStdString(log.bytes());
}

// Serves each stream on a connection of its own, in pieces of pieceSize bytes
// (0: at once), and closes it.
void serve(QTcpServer& server, const QList<QByteArray>& connections, int pieceSize) {
    for (const QByteArray& stream : connections) {
        // The reception lives on this thread: its attempts need the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), Timeout);
        QTcpSocket* socket = server.nextPendingConnection();
        QVERIFY(socket != nullptr);
        const int step = pieceSize > 0 ? pieceSize : static_cast<int>(stream.size());
        for (qsizetype at = 0; at < stream.size(); at += step) {
            socket->write(stream.mid(at, step));
            QVERIFY(socket->waitForBytesWritten(Timeout));
            if (pieceSize > 0) {
                QTest::qWait(1);
            }
        }
        socket->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(socket->state() == QAbstractSocket::UnconnectedState, Timeout);
        delete socket;
    }
}

} // namespace

class TestReception final : public QObject {
    Q_OBJECT

private slots:
    void readsBackAsShown_data() {
        QTest::addColumn<QList<QByteArray>>("connections");
        QTest::addColumn<int>("pieceSize");

        const QByteArray frames = pass(12, false);
        QTest::newRow("at once, station stamps") << QList<QByteArray>{frames} << 0;
        QTest::newRow("a byte at a time") << QList<QByteArray>{frames} << 1;
        QTest::newRow("odd pieces") << QList<QByteArray>{frames} << 7;
        QTest::newRow("the TNC's own timestamps") << QList<QByteArray>{pass(12, true)} << 5;
        // The first connection ends inside an escape; the second starts with
        // the tail of a frame, which is skipped up to its first FEND.
        const qsizetype cut = frames.indexOf('\xDB', frames.size() / 2) + 1;
        QTest::newRow("lost mid-frame, then a new connection")
            << QList<QByteArray>{frames.left(cut), frames.mid(cut)} << 3;
        // A slice ends inside a frame: the rest waits for the next turn.
        QTest::newRow("a burst of many turns") << QList<QByteArray>{pass(25000, false)} << 0;
    }

    void readsBackAsShown() {
        QFETCH(QList<QByteArray>, connections);
        QFETCH(int, pieceSize);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        const QString recording = dir.filePath(QStringLiteral("pass.kss"));

        Session session;
        QSignalSpy processed(&session.reception, &Reception::framesProcessed);
        QVERIFY(session.reception.start(
            TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()}, recording));
        QVERIFY(session.reception.isRunning());
        serve(server, connections, pieceSize);
        QTRY_VERIFY_WITH_TIMEOUT(session.reception.state().phase == ConnectionState::Phase::Waiting,
                                 Timeout);
        session.reception.stop();
        QVERIFY(!session.reception.isRunning());
        QCOMPARE(session.reception.state().phase, ConnectionState::Phase::Stopped);
        QVERIFY(!processed.isEmpty());

        // Each connection as a file of its bytes, but for the timestamps.
        std::vector<std::string> expected;
        for (const QByteArray& stream : connections) {
            FileReading file(stream);
            for (const std::string& line : withoutTimestamps(file.listener.lines)) {
                expected.push_back(line);
            }
        }
        QVERIFY(!expected.empty());
        QCOMPARE(withoutTimestamps(session.listener.lines), expected);

        QFile file(recording);
        QVERIFY(file.open(QIODevice::ReadOnly));
        FileReading readBack(file.readAll());
        QCOMPARE(readBack.listener.lines, session.listener.lines);
        QCOMPARE(readBack.listener.stored, session.listener.stored);
        QCOMPARE(records(readBack.store), records(session.store));
        QVERIFY(!session.listener.lines.front().starts_with(" | "));
        // The frames came in turns of the event loop, none inside a frame.
        QCOMPARE(session.listener.yields, 0);
    }

    // A stop asked for between two turns of a burst (a button the user
    // pressed while the window shows what came so far) takes what has arrived
    // first: nothing is lost, and the recording is closed complete.
    void stopBetweenTurns() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        const QString recording = dir.filePath(QStringLiteral("pass.kss"));
        const QByteArray frames = pass(25000, false);

        Session session;
        int turns = 0;
        std::size_t linesBeforeStop = 0;
        connect(&session.reception, &Reception::framesProcessed, this, [&] {
            if (++turns == 1) {
                linesBeforeStop = session.listener.lines.size();
                QVERIFY(session.reception.isRunning());
                session.reception.stop();
                QVERIFY(!session.reception.isRunning());
            }
        });
        QVERIFY(session.reception.start(
            TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()}, recording));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), Timeout);
        QTcpSocket* socket = server.nextPendingConnection();
        socket->write(frames);
        QVERIFY(socket->waitForBytesWritten(Timeout));
        QTRY_COMPARE_WITH_TIMEOUT(session.reception.state().phase, ConnectionState::Phase::Stopped,
                                  Timeout);

        // The stop took what the first turn had left.
        QVERIFY2(session.listener.lines.size() > linesBeforeStop,
                 qPrintable(QString::number(linesBeforeStop)));
        QFile file(recording);
        QVERIFY(file.open(QIODevice::ReadOnly));
        FileReading readBack(file.readAll());
        QCOMPARE(readBack.listener.lines, session.listener.lines);
        QCOMPARE(records(readBack.store), records(session.store));
    }

    // A reception that reached no TNC leaves no empty recording behind when
    // it is asked not to; one that recorded a frame keeps it, and by default
    // even an empty recording stays.
    void emptyRecordingDiscarded_data() {
        QTest::addColumn<bool>("discards");
        QTest::addColumn<bool>("frameSent");
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing received, discarded") << true << false << false;
        QTest::newRow("a frame received, kept") << true << true << true;
        QTest::newRow("nothing received, asked to keep") << false << false << true;
    }

    void emptyRecordingDiscarded() {
        QFETCH(bool, discards);
        QFETCH(bool, frameSent);
        QFETCH(bool, kept);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;

        Session session;
        session.reception.setDiscardsEmptyRecording(discards);
        QVERIFY(session.reception.startInFolder(
            TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()}, dir.path()));
        const QString recording = session.reception.recordingPath();
        QVERIFY(recording.startsWith(dir.path() + QStringLiteral("/vantorel-")));
        QVERIFY(QFile::exists(recording));
        if (frameSent) {
            serve(server, {pass(1, false)}, 0);
            QTRY_COMPARE_WITH_TIMEOUT(session.listener.lines.size(), std::size_t{1}, Timeout);
        }
        session.reception.stop();
        QCOMPARE(QFile::exists(recording), kept);
        QCOMPARE(session.reception.recordingDiscarded(), !kept);
    }

    // Two receptions started within one second each get a recording of their
    // own, under the second's name and then a number.
    void recordingsInOneFolderTakeFreeNames() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        const TcpEndpoint tnc{QStringLiteral("127.0.0.1"), server.serverPort()};
        Session first;
        Session second;
        QVERIFY(first.reception.startInFolder(tnc, dir.path()));
        QVERIFY(second.reception.startInFolder(tnc, dir.path()));
        const QString a = first.reception.recordingPath();
        const QString b = second.reception.recordingPath();
        QVERIFY(a != b);
        QVERIFY(QFile::exists(a) && QFile::exists(b));
        // Within one second unless the clock turned between the two starts.
        if (QFileInfo(a).fileName().left(24) == QFileInfo(b).fileName().left(24)) {
            QVERIFY2(b.endsWith(QStringLiteral("-2.kss")), qPrintable(b));
        }
    }

    // An existing file is never replaced, and nothing starts without its
    // recording.
    void refusesAnExistingRecording() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        const QString recording = dir.filePath(QStringLiteral("pass.kss"));
        QFile existing(recording);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier pass");
        existing.close();

        Session session;
        QVERIFY(!session.reception.start(
            TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()}, recording));
        QVERIFY(!session.reception.errorString().isEmpty());
        QVERIFY(!session.reception.isRunning());
        QCOMPARE(session.reception.state().phase, ConnectionState::Phase::Idle);
        QVERIFY(!server.waitForNewConnection(300));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("earlier pass"));
        session.reception.stop();
    }

    // A recording that cannot take more is told once, and the frames go on
    // being shown.
    void recordingFailureGoesOn() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        const QByteArray frames = pass(12, false);

        Session session;
        QSignalSpy failures(&session.reception, &Reception::recordingFailed);
        {
            const vantorel::testsupport::FileSizeLimit limit(300);
            QVERIFY(session.reception.start(
                TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()},
                dir.filePath(QStringLiteral("full.kss"))));
            serve(server, {frames}, 40);
            QTRY_VERIFY_WITH_TIMEOUT(
                session.reception.state().phase == ConnectionState::Phase::Waiting, Timeout);
        }
        QVERIFY(session.reception.isRunning());
        session.reception.stop();
        QCOMPARE(failures.size(), 1);
        QVERIFY(!failures.front().front().toString().isEmpty());
        QCOMPARE(session.reception.errorString(), failures.front().front().toString());
        FileReading file(frames);
        QCOMPARE(withoutTimestamps(session.listener.lines), withoutTimestamps(file.listener.lines));
    }

    // A session keeps the newest records of a kind, says so once, and the
    // records kept are the newest ones.
    void keepsTheNewestRecords() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        tools::KissLogBuilder log;
        const int frames = TelemetryStore::Capacity + 2;
        for (int i = 0; i < frames; ++i) {
            log.status(static_cast<std::uint16_t>(i));
        }

        Session session;
        QSignalSpy notices(&session.reception, &Reception::notice);
        QVERIFY(
            session.reception.start(TcpEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()},
                                    dir.filePath(QStringLiteral("long.kss"))));
        serve(server, {QByteArray::fromStdString(log.bytes())}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(session.reception.state().phase == ConnectionState::Phase::Waiting,
                                 Timeout);
        session.reception.stop();

        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.front().front().toString().startsWith(QStringLiteral("Status: more than")));
        QCOMPARE(session.store.count(ChannelGroup::Status), TelemetryStore::Capacity);
        // The session's own count goes on past what the store keeps.
        QCOMPARE(session.reception.recordsReceived(ChannelGroup::Status), frames);
        QCOMPARE(session.reception.recordsReceived(ChannelGroup::Eps), 0);
        const int channel = core::ChannelCatalogue::firstChannel(ChannelGroup::Status);
        tools::KissLogBuilder oldestKept;
        oldestKept.status(2);
        FileReading expected(QByteArray::fromStdString(oldestKept.bytes()));
        QCOMPARE(session.store.record(ChannelGroup::Status, 1).values[channel],
                 expected.store.record(ChannelGroup::Status, 1).values[channel]);
        QCOMPARE(session.listener.lines.size(), std::size_t(frames));
    }
};

QTEST_GUILESS_MAIN(TestReception)
#include "test_reception.moc"
