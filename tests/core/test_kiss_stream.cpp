// SPDX-License-Identifier: GPL-3.0-or-later
// The KISS reader fed in pieces: the same lines, records and report as reading
// the whole log at once, streams that end and begin, and the frame hook a live
// recording hangs on.
#include "core/kiss_encoder.h"
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "tests/support/recording_listener.h"
#include "tests/support/report_counts.h"
#include "tools/kiss_log_builder.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using vantorel::core::ChannelGroup;
using vantorel::core::KissReader;
using vantorel::core::ReadingReport;
using vantorel::core::TelemetryStore;
using vantorel::testsupport::RecordingListener;
using Call = RecordingListener::Call;
namespace tools = vantorel::tools;

using vantorel::testsupport::reportCounts;
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes from hex text: "C0 00 H 41 C0", where H stands for a 16-byte AX.25
// header, so a data frame's information field starts right after it.
Bytes hexBytes(const char* text) {
    Bytes bytes;
    for (const QByteArray& token : QByteArray(text).split(' ')) {
        if (token.isEmpty()) {
            continue;
        }
        const QByteArray part = token == "H" ? QByteArray::fromStdString(tools::ax25Header())
                                             : QByteArray::fromHex(token);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A frame's content: the command byte, then the text's bytes.
Bytes frameOf(std::uint8_t command, std::string_view text) {
    Bytes frame;
    frame.reserve(1 + text.size());
    frame.push_back(command);
    frame.insert(frame.end(), text.begin(), text.end());
    return frame;
}

// A log with everything the framing knows: bytes before the first FEND,
// timestamps, packets whose fields need escapes, a frame far beyond 255
// positions with escapes on both sides of that boundary, empty frames, a lone
// FESC, bad escapes, stray bytes, and a last frame cut off right after a FESC.
Bytes richLog() {
    tools::EpsFields eps;
    for (std::size_t i = 0; i < eps.words.size(); ++i) {
        eps.words[i] = static_cast<std::uint16_t>(0xC0DB + 97 * i);
    }
    eps.temperatures = {0xC0, 0xDB, 0x20};
    tools::RadioFields radio;
    radio.words.fill(0xDBC0);
    std::string longField(600, '\x41');
    for (std::size_t i = 230; i < longField.size(); i += 13) {
        longField[i] = static_cast<char>(i % 2 == 0 ? 0xC0 : 0xDB);
    }
    tools::KissLogBuilder log;
    log.raw("noise before the first FEND")
        .timestamp("2015-07-13 12:34:56 UTC;433.800 MHz")
        .eps(eps)
        .radio(radio)
        .status(0xC0DB)
        .raw("\xC0\xC0\xC0")
        .data(longField)
        .raw("\xC0\xDB\xC0")
        .raw(std::string_view("\xC0\x00", 2))
        .raw(tools::ax25Header())
        .raw("\xDB\x41\x42\xC0")
        .raw("\xAA\xBB\xC0")
        .timestamp("no stamp here")
        .eps(eps)
        .timestamp("2015-07-13 12:35:00 UTC")
        .radio(radio)
        .raw(std::string_view("\xC0\x00", 2))
        .raw(tools::ax25Header())
        .raw("\x01\x02\xDB");
    return bytesOf(log.bytes());
}

struct Reading {
    explicit Reading(bool framesWanted = true) { listener.framesWanted = framesWanted; }

    TelemetryStore store;
    RecordingListener listener;
    KissReader reader{store, listener};
};

// Every call but the yields, whose number depends on where the pieces end, and
// every stored record's content.
QStringList trace(const Reading& r) {
    QStringList lines;
    for (const auto& event : r.listener.events) {
        if (event.call != Call::yieldToEvents) {
            lines += QString::number(static_cast<int>(event.call)) + QLatin1Char(' ') +
                     QString::fromLatin1(QByteArray::fromStdString(event.text).toHex(' '));
        }
    }
    for (const auto& stored : r.listener.stored) {
        const auto& record = r.store.record(stored.group, stored.slot);
        QString line = QStringLiteral("record %1/%2 %3:")
                           .arg(static_cast<int>(stored.group))
                           .arg(stored.slot)
                           .arg(QString::fromLatin1(record.timestamp.view()));
        for (const double value : record.values) {
            line += QLatin1Char(' ') + QString::number(value);
        }
        lines += line;
    }
    return lines;
}

} // namespace

class TestKissStream final : public QObject {
    Q_OBJECT

private slots:
    void piecesReadAsTheWhole_data();
    void piecesReadAsTheWhole();
    void streamEndsAndBegins();
    void stopEndsTheStream();
    void frameHook_data();
    void frameHook();
    void frameHookBoundsAFrameThatNeverEnds();
    void longFramesShownAsKept_data();
    void longFramesShownAsKept();
    void framesAsReceivedReadBackTheSame_data();
    void framesAsReceivedReadBackTheSame();
    void timestampAppliedFromTheHook();
};

void TestKissStream::piecesReadAsTheWhole_data() {
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<quint32>("seed");

    // Sizes around the reader's sixteen-byte blocks and the 255 stored positions.
    for (const int size : {1, 2, 3, 7, 15, 16, 17, 31, 33, 255, 256, 257, 1000}) {
        QTest::addRow("pieces of %d", size) << size << 0u;
    }
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        QTest::addRow("random splits %u", seed) << 0 << seed;
    }
}

void TestKissStream::piecesReadAsTheWhole() {
    QFETCH(int, pieceSize);
    QFETCH(quint32, seed);

    const Bytes log = richLog();
    Reading whole;
    whole.reader.readKissBytes(log);

    Reading pieces;
    QRandomGenerator random(seed);
    pieces.reader.beginStream();
    for (std::size_t at = 0; at < log.size();) {
        const auto size =
            static_cast<std::size_t>(pieceSize > 0 ? pieceSize : random.bounded(1, 40));
        const std::size_t n = std::min(size, log.size() - at);
        QVERIFY(pieces.reader.feed(std::span(log).subspan(at, n)));
        at += n;
    }
    pieces.reader.endStream();

    QCOMPARE(pieces.listener.filesFinished, 0);
    QCOMPARE(whole.listener.filesFinished, 1);
    whole.listener.events.pop_back();
    QCOMPARE(trace(pieces), trace(whole));
    QCOMPARE(reportCounts(pieces.reader.report()), reportCounts(whole.reader.report()));
    QCOMPARE(pieces.listener.frames, whole.listener.frames);
    // The fixture reaches what it is meant to.
    const ReadingReport& report = whole.reader.report();
    QVERIFY(report.framesCutOff == 1 && report.framesTooLong == 1 && report.emptyFrames == 1);
    QVERIFY(report.badEscapes >= 1 && report.bytesOutsideFrames > 27);
    QCOMPARE(whole.store.count(ChannelGroup::Radio), 2);
    QCOMPARE(whole.store.count(ChannelGroup::Eps), 2);
}

void TestKissStream::streamEndsAndBegins() {
    Reading r(false);
    r.reader.beginStream();
    QVERIFY(r.reader.feed(hexBytes("AA C0 00 H 01 02")));
    QVERIFY(r.listener.hexLines.empty());
    r.reader.endStream();
    // Finished as the end of a file finishes it.
    QCOMPARE(r.listener.hexLines, (std::vector<std::string>{" | 20 | 01 02 "}));
    QCOMPARE(r.reader.report().framesCutOff, 1);
    QCOMPARE(r.reader.report().bytesOutsideFrames, 1);
    QCOMPARE(r.listener.filesFinished, 0);

    // The next stream starts afresh: its bytes up to the first FEND are skipped
    // even though they look like the rest of a frame, and an escape left open
    // by the previous stream is forgotten.
    r.reader.beginStream();
    QCOMPARE(reportCounts(r.reader.report()), reportCounts(ReadingReport{}));
    QVERIFY(r.reader.feed(hexBytes("00 H 05 C0 00 H DC 06 C0")));
    r.reader.endStream();
    QCOMPARE(r.listener.hexLines, (std::vector<std::string>{" | 20 | 01 02 ", " | 20 | DC 06 "}));
    QCOMPARE(r.reader.report().frames, 1);
    QCOMPARE(r.reader.report().bytesOutsideFrames, 18);
    QCOMPARE(r.reader.report().framesCutOff, 0);

    // A stream that ends inside an escape: the FESC makes the frame, as in a file.
    r.reader.beginStream();
    QVERIFY(r.reader.feed(hexBytes("C0 00 H 07 DB")));
    r.reader.endStream();
    QCOMPARE(r.listener.hexLines.back(), std::string(" | 19 | 07 "));
    QCOMPARE(r.reader.report().framesCutOff, 1);
}

void TestKissStream::stopEndsTheStream() {
    Reading r(false);
    r.listener.stopAfterYields = 1;
    r.reader.beginStream();
    QVERIFY(!r.reader.feed(hexBytes("C0 00 H 01 C0 00 H 02 C0 00 H 03")));
    QVERIFY(!r.reader.feed(hexBytes("C0 00 H 04 C0")));
    r.reader.endStream();
    // Nothing after the stop, and no cut-off frame guessed at.
    QCOMPARE(r.listener.hexLines, (std::vector<std::string>{" | 19 | 01 "}));
    QCOMPARE(r.reader.report().framesCutOff, 0);

    r.listener.stopAfterYields = -1;
    r.reader.beginStream();
    QVERIFY(r.reader.feed(hexBytes("C0 00 H 05 C0")));
    QCOMPARE(r.listener.hexLines.back(), std::string(" | 19 | 05 "));
}

void TestKissStream::frameHook_data() {
    QTest::addColumn<Bytes>("log");
    QTest::addColumn<std::vector<Bytes>>("frames");

    auto data = [](const Bytes& information) {
        Bytes frame = frameOf(0x00, tools::ax25Header());
        frame.insert(frame.end(), information.begin(), information.end());
        return frame;
    };
    Bytes longFrame = data(Bytes{});
    for (int i = 0; i < 400; ++i) {
        longFrame.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 0xC0 : i % 3 == 1 ? 0xDB : i));
    }
    Bytes longLog{0xC0};
    for (const std::uint8_t byte : longFrame) {
        if (byte == 0xC0 || byte == 0xDB) {
            longLog.insert(longLog.end(),
                           {0xDB, static_cast<std::uint8_t>(byte == 0xC0 ? 0xDC : 0xDD)});
        } else {
            longLog.push_back(byte);
        }
    }
    longLog.push_back(0xC0);

    QTest::newRow("data frame") << hexBytes("AA C0 00 H 01 02 C0")
                                << std::vector<Bytes>{data({1, 2})};
    QTest::newRow("escapes unescaped")
        << hexBytes("C0 00 H DB DC DB DD DB 41 C0") << std::vector<Bytes>{data({0xC0, 0xDB, 0x41})};
    QTest::newRow("timestamp frame") << hexBytes("C0 09 31 20 55 54 43 C0")
                                     << std::vector<Bytes>{Bytes{9, '1', ' ', 'U', 'T', 'C'}};
    QTest::newRow("unusual command")
        << hexBytes("C0 05 H 01 C0") << std::vector<Bytes>{Bytes{hexBytes("05 H 01")}};
    QTest::newRow("stray bytes") << hexBytes("C0 AA BB C0")
                                 << std::vector<Bytes>{Bytes{0xAA, 0xBB}};
    QTest::newRow("empty frames are none") << hexBytes("C0 C0 C0") << std::vector<Bytes>{};
    QTest::newRow("lone FESC is an empty frame")
        << hexBytes("C0 DB C0") << std::vector<Bytes>{Bytes{}};
    QTest::newRow("cut off at the end")
        << hexBytes("C0 00 H 01 C0 00 H 02") << std::vector<Bytes>{data({1}), data({2})};
    QTest::newRow("every position of a long frame") << longLog << std::vector<Bytes>{longFrame};
}

void TestKissStream::frameHook() {
    QFETCH(Bytes, log);
    QFETCH(std::vector<Bytes>, frames);

    for (const std::size_t piece : {std::size_t{1}, log.size()}) {
        Reading r;
        r.reader.beginStream();
        for (std::size_t at = 0; at < log.size(); at += piece) {
            r.reader.feed(std::span(log).subspan(at, std::min(piece, log.size() - at)));
        }
        r.reader.endStream();
        QCOMPARE(r.listener.frames, frames);
        // Each data frame is told before its hex-dump line.
        std::vector<Call> calls;
        for (const auto& event : r.listener.events) {
            if (event.call == Call::frameReceived || event.call == Call::addHexDumpLine) {
                calls.push_back(event.call);
            }
        }
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i] == Call::addHexDumpLine) {
                QVERIFY(i > 0 && calls[i - 1] == Call::frameReceived);
            }
        }
    }

    // A listener that does not want frames is not told of them.
    Reading quiet(false);
    quiet.reader.readKissBytes(log);
    QCOMPARE(quiet.listener.callCount(Call::frameReceived), 0);
}

void TestKissStream::frameHookBoundsAFrameThatNeverEnds() {
    constexpr auto Limit = static_cast<std::size_t>(KissReader::MaxFrameSize);
    Reading r;
    r.listener.keepEvents = false;
    r.reader.beginStream();
    r.reader.feed(hexBytes("C0 00 H"));
    const Bytes piece(4096, 0x41);
    std::size_t fed = 17;
    while (fed < 8 * Limit) {
        r.reader.feed(piece);
        fed += piece.size();
    }
    // Nothing of the frame beyond the limit is held.
    QVERIFY(r.listener.frames.empty());
    r.reader.feed(hexBytes("C0"));
    QCOMPARE(r.listener.frames.size(), std::size_t{1});
    QCOMPARE(r.listener.frames[0].size(), Limit);
    QCOMPARE(r.listener.frames[0][Limit - 1], std::uint8_t{0x41});
    QCOMPARE(r.listener.framesTruncated, std::vector<bool>{true});
    // The frame is listed as it is kept, not as it came.
    QCOMPARE(r.listener.hexLines[0].substr(0, 3 + 7 + 3),
             " | " + std::to_string(Limit + 1) + " | ");
    // The next frame is whole again.
    r.reader.feed(hexBytes("00 H 01 C0"));
    QCOMPARE(r.listener.framesTruncated, (std::vector<bool>{true, false}));
    QCOMPARE(r.listener.hexLines[1], std::string(" | 19 | 01 "));
}

void TestKissStream::longFramesShownAsKept_data() {
    // A frame around the limit, its last bytes plain or escaped, in one piece
    // or in pieces: a listener that keeps frames gets it cut at the limit, and
    // the hex dump lists what it got, so a recording of what it got reads back
    // to the same lines.
    QTest::addColumn<qint64>("positions");
    QTest::addColumn<bool>("escapedEnd");
    QTest::addColumn<int>("pieceSize");

    constexpr qint64 Limit = KissReader::MaxFrameSize;
    QTest::newRow("one below the limit") << Limit - 1 << false << 0;
    QTest::newRow("at the limit") << Limit << false << 0;
    QTest::newRow("one beyond the limit") << Limit + 1 << false << 0;
    QTest::newRow("escapes across the limit") << Limit + 3 << true << 0;
    QTest::newRow("escaped, at the limit, in pieces") << Limit << true << 4093;
    QTest::newRow("three times the limit, in pieces") << 3 * Limit + 1 << false << 65536;
}

void TestKissStream::longFramesShownAsKept() {
    QFETCH(qint64, positions);
    QFETCH(bool, escapedEnd);
    QFETCH(int, pieceSize);
    constexpr qint64 Limit = KissReader::MaxFrameSize;

    std::string information(static_cast<std::size_t>(positions - 17), 'A');
    if (escapedEnd) {
        for (std::size_t i = information.size() - 6; i < information.size(); ++i) {
            information[i] = static_cast<char>(i % 2 == 0 ? 0xC0 : 0xDB);
        }
    }
    tools::KissLogBuilder log;
    log.data(information).status(7);
    const Bytes bytes = bytesOf(log.bytes());

    Reading live;
    live.reader.beginStream();
    const std::size_t piece = pieceSize == 0 ? bytes.size() : static_cast<std::size_t>(pieceSize);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        live.reader.feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    }
    live.reader.endStream();

    const bool truncated = positions > Limit;
    QCOMPARE(live.listener.frames.size(), std::size_t{2});
    QCOMPARE(static_cast<qint64>(live.listener.frames[0].size()), std::min(positions, Limit));
    QCOMPARE(live.listener.framesTruncated, (std::vector<bool>{truncated, false}));
    QCOMPARE(live.listener.framesAsReceived[0].empty(), truncated || pieceSize != 0);

    // The frames as kept, written the recording's way, read back to the lines
    // shown and the records stored.
    std::string recorded;
    for (const Bytes& frame : live.listener.frames) {
        recorded += static_cast<char>(0xC0);
        vantorel::core::appendKissEscaped(
            recorded, std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
        recorded += static_cast<char>(0xC0);
    }
    Reading readBack(false);
    readBack.reader.readKissBytes(bytesOf(recorded));
    QCOMPARE(live.listener.hexLines, readBack.listener.hexLines);
    QCOMPARE(live.listener.hexLines[0].substr(
                 0, 3 + std::to_string(std::min(positions, Limit) + 1).size()),
             " | " + std::to_string(std::min(positions, Limit) + 1));
    QCOMPARE(trace(live).filter(QStringLiteral("record")),
             trace(readBack).filter(QStringLiteral("record")));

    // A reading that keeps no frames counts every position.
    Reading file(false);
    file.reader.readKissBytes(bytes);
    QCOMPARE(file.listener.hexLines[0].substr(0, 3 + std::to_string(positions + 1).size()),
             " | " + std::to_string(positions + 1));
}

void TestKissStream::framesAsReceivedReadBackTheSame_data() {
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<quint32>("seed");

    QTest::newRow("whole log") << 0 << 0u;
    QTest::newRow("pieces of 1") << 1 << 0u;
    for (const quint32 seed : {1u, 2u, 3u, 4u}) {
        QTest::addRow("random splits %u", seed) << -1 << seed;
    }
}

void TestKissStream::framesAsReceivedReadBackTheSame() {
    // A recording writes a frame's bytes as they came between FENDs when the
    // reader has them: each must be the same frame again, bad escapes, a
    // trailing FESC and positions beyond 255 included.
    QFETCH(int, pieceSize);
    QFETCH(quint32, seed);

    const Bytes log = richLog();
    Reading r;
    QRandomGenerator random(seed);
    r.reader.beginStream();
    for (std::size_t at = 0; at < log.size();) {
        const auto size = static_cast<std::size_t>(pieceSize == 0  ? log.size()
                                                   : pieceSize > 0 ? pieceSize
                                                                   : random.bounded(1, 200));
        const std::size_t n = std::min(size, log.size() - at);
        r.reader.feed(std::span(log).subspan(at, n));
        at += n;
    }
    r.reader.endStream();

    const auto& frames = r.listener.frames;
    const auto& asReceived = r.listener.framesAsReceived;
    QCOMPARE(asReceived.size(), frames.size());
    std::size_t atHand = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (asReceived[i].empty()) {
            continue;
        }
        ++atHand;
        Bytes alone{0xC0};
        alone.insert(alone.end(), asReceived[i].begin(), asReceived[i].end());
        alone.push_back(0xC0);
        Reading again;
        again.reader.readKissBytes(alone);
        QCOMPARE(again.listener.frames, std::vector<Bytes>{frames[i]});
    }
    if (pieceSize == 0) {
        // In one piece every frame is at hand but the one the end cut off.
        QCOMPARE(atHand, frames.size() - 1);
        QVERIFY(asReceived.back().empty());
    } else if (pieceSize == 1) {
        QCOMPARE(atHand, std::size_t{0});
    } else {
        QVERIFY(atHand > 0);
    }

    // A frame whose first byte is a FESC, split right after it: the bytes of
    // the next piece alone would read as another frame.
    Reading split;
    split.reader.beginStream();
    split.reader.feed(hexBytes("C0 DB"));
    split.reader.feed(hexBytes("DC 41 C0"));
    split.reader.endStream();
    QCOMPARE(split.listener.frames, std::vector<Bytes>{hexBytes("C0 41")});
    QCOMPARE(split.listener.framesAsReceived, std::vector<Bytes>{Bytes{}});
}

void TestKissStream::timestampAppliedFromTheHook() {
    // A live session records a station stamp before a data frame and the
    // reader takes it first: shown live must equal the recording read back.
    const Bytes stamp = frameOf(0x09, "2026-12-13 05:00:00 UTC");
    Reading live;
    live.listener.onFrame = [&](const vantorel::core::ReceivedFrame& frame) {
        if (!frame.bytes.empty() && frame.bytes[0] == 0x00) {
            live.listener.stampBefore = stamp;
        }
    };
    tools::KissLogBuilder received;
    received.status(1).timestamp("2015-07-13 12:34:56 UTC").status(2);
    live.reader.beginStream();
    live.reader.feed(bytesOf(received.bytes()));
    live.reader.endStream();

    tools::KissLogBuilder recorded;
    recorded.frame(9, std::string(stamp.begin() + 1, stamp.end()))
        .status(1)
        .timestamp("2015-07-13 12:34:56 UTC")
        .frame(9, std::string(stamp.begin() + 1, stamp.end()))
        .status(2);
    Reading readBack(false);
    readBack.reader.readKissBytes(bytesOf(recorded.bytes()));

    QCOMPARE(live.listener.hexLines, readBack.listener.hexLines);
    QCOMPARE(live.listener.timestamps, readBack.listener.timestamps);
    QCOMPARE(live.listener.hexLines.front().substr(0, 23), std::string("2026-12-13 05:00:00 UTC"));
    QCOMPARE(std::string(live.store.record(ChannelGroup::Status, 2).timestamp.view()),
             std::string("2026-12-13 05:00:00 UTC"));
    // The report counts the stamps as frames read, as the recording does.
    ReadingReport liveReport = live.reader.report();
    ReadingReport readBackReport = readBack.reader.report();
    liveReport.bytes = readBackReport.bytes = 0;
    QCOMPARE(reportCounts(liveReport), reportCounts(readBackReport));
    QCOMPARE(liveReport.frames, 5);

    // Frames of another command put before a frame are not timestamps.
    Reading other;
    other.listener.onFrame = [&](const vantorel::core::ReceivedFrame&) {
        other.listener.stampBefore = frameOf(0x00, "2026-12-13 06:00:00 UTC");
    };
    other.reader.beginStream();
    other.reader.feed(bytesOf(received.bytes()));
    other.reader.endStream();
    Reading plain(false);
    plain.reader.readKissBytes(bytesOf(received.bytes()));
    QCOMPARE(other.listener.hexLines, plain.listener.hexLines);
    QCOMPARE(other.listener.timestamps, plain.listener.timestamps);
}

QTEST_APPLESS_MAIN(TestKissStream)
#include "test_kiss_stream.moc"
