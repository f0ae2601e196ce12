// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP source against a real TNC: Direwolf demodulates a pass of telemetry
// frames and serves them as KISS. What arrives must be the information fields
// sent, byte for byte, behind the AX.25 header the reader skips; a restart of
// the TNC between two halves of the pass must lose nothing it served.
#include "live/tcp_kiss_source.h"
#include "tests/live/source_watch.h"
#include "tests/support/direwolf_tnc.h"
#include "tests/support/free_port.h"
#include "tools/kiss_log_builder.h"

#include <QTcpServer>
#include <QTest>

#include <chrono>

using vantorel::live::ConnectionState;
using vantorel::live::TcpEndpoint;
using vantorel::live::TcpKissSource;
using vantorel::testsupport::DirewolfTnc;
using vantorel::testsupport::kissFrames;
using vantorel::testsupport::RadioFrame;
using vantorel::testsupport::SourceWatch;
using Phase = ConnectionState::Phase;
namespace tools = vantorel::tools;
using namespace std::chrono_literals;

using vantorel::testsupport::freePort;
namespace {

constexpr int Timeout = 60000;

// A pass: EPS, Radio and Status packets in turn, with values that put FEND
// and FESC bytes into the information fields.
QList<RadioFrame> pass(int frames, int first) {
    QList<RadioFrame> list;
    for (int i = first; i < first + frames; ++i) {
        std::string information;
        switch (i % 3) {
        case 0: {
            tools::EpsFields eps;
            for (std::size_t w = 0; w < eps.words.size(); ++w) {
                eps.words[w] = static_cast<std::uint16_t>(0xC0DB + i * 31 + w * 257);
            }
            eps.temperatures = {static_cast<std::uint8_t>(i), 0xC0, 0xDB};
            information = tools::epsInformationField(eps);
            break;
        }
        case 1: {
            tools::RadioFields radio;
            for (std::size_t w = 0; w < radio.words.size(); ++w) {
                radio.words[w] = static_cast<std::uint16_t>(i * 1000 + w);
            }
            information = tools::radioInformationField(radio);
            break;
        }
        default:
            information = tools::statusInformationField(static_cast<std::uint16_t>(40000 + i));
        }
        list += RadioFrame{"QZ9ZQ", "CQ", QByteArray::fromStdString(information)};
    }
    return list;
}

// The information fields of the frames served, checked to sit behind KISS
// command 0 and a 16-byte AX.25 header with control 0x03 and PID 0xF0, so that
// the field starts at the reader's frame position 18.
QList<QByteArray> informationFields(const QByteArray& stream) {
    QList<QByteArray> fields;
    for (const QByteArray& frame : kissFrames(stream)) {
        const bool ax25 =
            frame.size() >= 17 && frame[0] == '\0' && frame[15] == '\x03' && frame[16] == '\xF0';
        fields += ax25 ? frame.mid(17)
                       : "not a KISS data frame with an AX.25 UI header: " + frame.toHex(' ');
    }
    return fields;
}

QList<QByteArray> informationFields(const QList<RadioFrame>& frames) {
    QList<QByteArray> fields;
    for (const auto& frame : frames) {
        fields += frame.information;
    }
    return fields;
}

// Serves the frames over one Direwolf run to a source connected to it.
void serve(DirewolfTnc& tnc, TcpKissSource& source, const SourceWatch& watch,
           const QList<RadioFrame>& frames, qsizetype framesBefore) {
    QTRY_COMPARE_WITH_TIMEOUT(source.state().phase, Phase::Connected, Timeout);
    QVERIFY2(tnc.waitForClient(Timeout), tnc.output().constData());
    const QByteArray audio = tnc.modulate(frames);
    QVERIFY2(!audio.isEmpty(), qPrintable(tnc.errorString()));
    QVERIFY(tnc.play(audio));
    QTRY_COMPARE_WITH_TIMEOUT(kissFrames(watch.bytes).size(), framesBefore + frames.size(),
                              Timeout);
    QVERIFY2(tnc.finish(), qPrintable(tnc.errorString()));
}

} // namespace

class TestDirewolfTnc final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void passGoesThrough();
    void restartBetweenHalvesLosesNothing();
};

void TestDirewolfTnc::initTestCase() {
    QVERIFY2(DirewolfTnc::toolsInstalled(),
             "direwolf and gen_packets are needed (Debian package direwolf; scripts/setup)");
}

void TestDirewolfTnc::passGoesThrough() {
    const quint16 port = freePort();
    QVERIFY(port != 0);
    DirewolfTnc tnc(port);
    // The source is there first, as at the start of a pass: it waits for the TNC.
    TcpKissSource source(TcpEndpoint{QStringLiteral("127.0.0.1"), port});
    source.setSecondLength(50ms);
    SourceWatch watch(source);
    source.start();
    QVERIFY2(tnc.start(), qPrintable(tnc.errorString()));

    const QList<RadioFrame> frames = pass(60, 0);
    serve(tnc, source, watch, frames, 0);
    QCOMPARE(informationFields(watch.bytes), informationFields(frames));
    // Direwolf's escapes are the ones the reader undoes.
    QVERIFY(watch.bytes.contains("\xDB\xDC"));
    QVERIFY(watch.bytes.contains("\xDB\xDD"));

    // The TNC's end of input ends its connection.
    QTRY_COMPARE(watch.lost.size(), 1);
    QCOMPARE(watch.lost.value(0), QStringLiteral("the TNC closed the connection"));
}

void TestDirewolfTnc::restartBetweenHalvesLosesNothing() {
    const quint16 port = freePort();
    QVERIFY(port != 0);
    TcpKissSource source(TcpEndpoint{QStringLiteral("127.0.0.1"), port});
    source.setSecondLength(50ms);
    SourceWatch watch(source);
    const QList<RadioFrame> first = pass(30, 0);
    const QList<RadioFrame> second = pass(30, 30);
    {
        DirewolfTnc tnc(port);
        QVERIFY2(tnc.start(), qPrintable(tnc.errorString()));
        source.start();
        serve(tnc, source, watch, first, 0);
    }
    QTRY_COMPARE(watch.lost.size(), 1);
    QCOMPARE(kissFrames(watch.bytes.left(watch.bytesAtLoss.value(0))).size(), first.size());
    {
        DirewolfTnc tnc(port);
        QVERIFY2(tnc.start(), qPrintable(tnc.errorString()));
        serve(tnc, source, watch, second, first.size());
    }
    QCOMPARE(informationFields(watch.bytes), informationFields(first + second));
    QCOMPARE(watch.count(Phase::Connected), 2);
}

QTEST_GUILESS_MAIN(TestDirewolfTnc)
#include "test_direwolf_tnc.moc"
