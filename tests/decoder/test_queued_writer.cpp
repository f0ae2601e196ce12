// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes written for a reader by a thread of their own: the writer never waits,
// drops whole pieces when the reader falls behind, and counts every line that
// did not reach it.
#include "decoder/queued_writer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

using vantorel::decoder::QueuedWriter;
using namespace std::chrono_literals;

namespace {

// 100 lines of 40 bytes, numbered from first.
std::string lines(int first) {
    std::string piece;
    for (int line = first; line < first + 100; ++line) {
        std::string text = "line " + std::to_string(line);
        text.resize(39, '.');
        piece += text + '\n';
    }
    return piece;
}

QByteArray readEverything(int fd) {
    QByteArray all;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        all.append(buffer, got);
    }
    return all;
}

} // namespace

class TestQueuedWriter final : public QObject {
    Q_OBJECT

private slots:
    // A reader that went away would end the test by SIGPIPE, as it would the
    // program.
    void initTestCase() { ::signal(SIGPIPE, SIG_IGN); }

    // What reaches the reader, and what the writer counts, for each way the
    // other end behaves. Pieces of 100 lines go to a queue of 64 KiB.
    void readers_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("everythingWritten");
        QTest::addColumn<bool>("readerGone");
        QTest::addColumn<QString>("errorString");
        QTest::newRow("keeps up") << QStringLiteral("keeps up") << true << false << QString();
        QTest::newRow("stalls") << QStringLiteral("stalls") << false << false << QString();
        QTest::newRow("gone") << QStringLiteral("gone") << false << true << QString();
        QTest::newRow("full disk") << QStringLiteral("full disk") << false << false
                                   << QStringLiteral("No space left on device");
    }

    void readers() {
        QFETCH(QString, reader);
        QFETCH(bool, everythingWritten);
        QFETCH(bool, readerGone);
        QFETCH(QString, errorString);
        constexpr int Pieces = 100;
        int ends[2] = {-1, -1};
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        // A pipe smaller than the queue: a stalled reader leaves lines queued
        // at the end however the writing thread is scheduled.
        QVERIFY(::fcntl(ends[1], F_SETPIPE_SZ, 4096) >= 4096);
        int fd = ends[1];
        if (reader == QStringLiteral("gone")) {
            ::close(ends[0]);
            ends[0] = -1;
        } else if (reader == QStringLiteral("full disk")) {
            fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
        }
        QByteArray received;
        QueuedWriter writer(fd, 64 * 1024);
        // The writer keeps its own duplicate.
        if (fd != ends[1]) {
            ::close(fd);
        }
        QElapsedTimer written;
        written.start();
        int accepted = 0;
        for (int piece = 0; piece < Pieces; ++piece) {
            accepted += writer.write(lines(piece * 100)) ? 1 : 0;
            if (reader == QStringLiteral("keeps up")) {
                // A reader that takes what comes, a little later.
                while (received.count('\n') < (piece + 1) * 100) {
                    char buffer[65536];
                    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
                    QVERIFY(got > 0);
                    received.append(buffer, got);
                }
            }
        }
        // Even a reader that takes nothing never held the writer up.
        QVERIFY(written.elapsed() < 5000);

        QElapsedTimer ending;
        ending.start();
        QCOMPARE(writer.finish(std::chrono::steady_clock::now() + 200ms), everythingWritten);
        QVERIFY(ending.elapsed() < 5000);
        QCOMPARE(writer.readerGone(), readerGone);
        QCOMPARE(QString::fromStdString(writer.errorString()), errorString);
        ::close(ends[1]);
        if (reader == QStringLiteral("stalls")) {
            // What the pipe holds, left in it: drained, it would let the write
            // that was given up on go on.
            int held = 0;
            QCOMPARE(::ioctl(ends[0], FIONREAD, &held), 0);
            received = QByteArray(held, '\0');
            QCOMPARE(::read(ends[0], received.data(), std::size_t(held)), ssize_t(held));
            received.resize(held);
        }
        if (ends[0] >= 0) {
            ::close(ends[0]);
        }
        // Every line is received or counted; the lines received are whole,
        // but for the last one of a reader that stalled, which the end of the
        // writing may have cut short.
        QList<QByteArray> receivedLines = received.split('\n');
        const QByteArray cutShort = receivedLines.takeLast();
        QVERIFY(cutShort.isEmpty() || reader == QStringLiteral("stalls"));
        QVERIFY(cutShort.size() < 39 && QByteArray("line ").startsWith(cutShort.left(5)));
        for (const QByteArray& line : receivedLines) {
            QVERIFY(line.size() == 39 && line.startsWith("line "));
        }
        QCOMPARE(received.count('\n') + writer.droppedLines(), qint64(Pieces * 100));
        if (reader == QStringLiteral("stalls")) {
            QVERIFY(accepted < Pieces);
            QVERIFY(writer.linesLeftAtEnd() > 0);
        } else if (reader == QStringLiteral("keeps up")) {
            QCOMPARE(accepted, Pieces);
            QCOMPARE(writer.droppedLines(), 0);
        }
    }

    // A piece larger than the whole queue still reaches a reader that took
    // everything before it: the CSV at the end of a session is one piece.
    void pieceLargerThanTheQueue() {
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        std::string piece;
        for (int i = 0; i < 50; ++i) {
            piece += lines(i * 100);
        }
        QueuedWriter writer(ends[1], 4096);
        ::close(ends[1]);
        QVERIFY(writer.write(piece));
        QByteArray received;
        while (received.size() < qsizetype(piece.size())) {
            char buffer[65536];
            const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
            QVERIFY(got > 0);
            received.append(buffer, got);
        }
        QVERIFY(writer.finish(std::chrono::steady_clock::now() + 5s));
        QCOMPARE(received, QByteArray::fromStdString(piece));
        QCOMPARE(readEverything(ends[0]), QByteArray());
        ::close(ends[0]);
    }
};

QTEST_APPLESS_MAIN(TestQueuedWriter)
#include "test_queued_writer.moc"
