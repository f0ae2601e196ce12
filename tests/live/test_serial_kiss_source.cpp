// SPDX-License-Identifier: GPL-3.0-or-later
// A serial KISS TNC, played by a pseudo-terminal: the test writes the TNC's
// bytes to the master side, the source reads the slave side as a serial port.
#include "live/serial_kiss_source.h"
#include "tests/live/source_watch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using vantorel::live::ConnectionState;
using vantorel::live::SerialEndpoint;
using vantorel::live::SerialKissSource;
using vantorel::testsupport::SourceWatch;
using Phase = ConnectionState::Phase;
using namespace std::chrono_literals;

namespace {

constexpr auto Second = 20ms;

// A pseudo-terminal pair in raw mode; the slave's path is what a serial TNC's
// device path would be.
class PseudoTerminal final {
public:
    PseudoTerminal() {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            m_path = QString::fromLocal8Bit(name);
        }
    }
    ~PseudoTerminal() {
        closeMaster();
        if (m_slave >= 0) {
            ::close(m_slave);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }

    bool write(const QByteArray& bytes) {
        return ::write(m_master, bytes.constData(), static_cast<std::size_t>(bytes.size())) ==
               bytes.size();
    }
    // The TNC is unplugged: its side of the line goes away.
    void closeMaster() {
        if (m_master >= 0) {
            ::close(m_master);
            m_master = -1;
        }
    }
    // The test's own hold on the slave side, which keeps nothing from opening it.
    void closeSlave() {
        if (m_slave >= 0) {
            ::close(m_slave);
            m_slave = -1;
        }
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace

class TestSerialKissSource final : public QObject {
    Q_OBJECT

private slots:
    void receivesUntilUnplugged();
    void missingDevice();
    void busyDevice();
    void notASerialDevice_data();
    void notASerialDevice();
};

void TestSerialKissSource::receivesUntilUnplugged() {
    PseudoTerminal tnc;
    QVERIFY(tnc.isValid());
    SerialKissSource source(SerialEndpoint{tnc.path(), 38400});
    source.setSecondLength(Second);
    SourceWatch watch(source);
    source.start();
    QCOMPARE(source.state().phase, Phase::Connected);
    QVERIFY(watch.texts.last().startsWith(QStringLiteral("connected to ") + tnc.path() +
                                          u" (38400 Bd) since "));
    tnc.closeSlave();

    // Every byte value, FEND and FESC among them, passes the line unchanged.
    QByteArray sent;
    for (int value = 0; value < 256; ++value) {
        sent += static_cast<char>(value);
    }
    sent += sent;
    QVERIFY(tnc.write(sent.left(100)));
    QVERIFY(tnc.write(sent.mid(100)));
    QTRY_COMPARE(watch.bytes, sent);

    tnc.closeMaster();
    QTRY_COMPARE(watch.lost.size(), 1);
    QCOMPARE(watch.lost.value(0), QStringLiteral("the device went away (unplugged?)"));
    QCOMPARE(watch.bytes, sent);
    QCOMPARE(source.state().retryInSeconds, 1);
    QVERIFY(
        watch.texts.last().startsWith(QStringLiteral("lost ") + tnc.path() + u" (38400 Bd) at "));
    // Gone for good: the retries find no device, and keep coming.
    QTRY_VERIFY(watch.waits().size() >= 3);
    QCOMPARE(watch.waits().first(3), (QList<int>{1, 2, 4}));
    QVERIFY(watch.texts.last().contains(u"no such device (is the TNC plugged in?) — retrying"));
    source.stop();
}

void TestSerialKissSource::missingDevice() {
    SerialKissSource source(SerialEndpoint{QStringLiteral("/dev/ttyVantorelMissing"), 9600});
    source.setSecondLength(Second);
    SourceWatch watch(source);
    source.start();
    QTRY_VERIFY(watch.waits().size() >= 3);
    QCOMPARE(
        watch.texts.value(1),
        QStringLiteral("cannot reach /dev/ttyVantorelMissing (9600 Bd): no such device (is the TNC "
                       "plugged in?) — retrying in 1 s"));
    QCOMPARE(watch.waits().first(3), (QList<int>{1, 2, 4}));
    QVERIFY(watch.lost.isEmpty());
}

void TestSerialKissSource::busyDevice() {
    PseudoTerminal tnc;
    QVERIFY(tnc.isValid());
    SerialKissSource first(SerialEndpoint{tnc.path(), 9600});
    first.start();
    QCOMPARE(first.state().phase, Phase::Connected);

    SerialKissSource second(SerialEndpoint{tnc.path(), 9600});
    second.setSecondLength(Second);
    SourceWatch watch(second);
    second.start();
    QCOMPARE(second.state().phase, Phase::Waiting);
    QVERIFY2(watch.texts.last().contains(u"in use by another program"),
             qPrintable(watch.texts.last()));

    // Once the other program lets go, the device is taken.
    first.stop();
    QTRY_COMPARE(second.state().phase, Phase::Connected);
    QVERIFY(tnc.write("hello"));
    QTRY_COMPARE(watch.bytes, QByteArray("hello"));
}

// A path that can never be a serial TNC is refused before any attempt; one
// that may yet become one (a missing adapter) or is one is not.
void TestSerialKissSource::notASerialDevice_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("unusable");
    QTest::newRow("regular file") << QStringLiteral("@file") << true;
    QTest::newRow("directory") << QStringLiteral("@") << true;
    QTest::newRow("/dev/null") << QStringLiteral("/dev/null") << true;
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero") << true;
    QTest::newRow("missing device") << QStringLiteral("/dev/ttyVantorelMissing") << false;
    QTest::newRow("a terminal") << QStringLiteral("pty") << false;
}

void TestSerialKissSource::notASerialDevice() {
    QFETCH(QString, device);
    QFETCH(bool, unusable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    PseudoTerminal tnc;
    QVERIFY(tnc.isValid());
    device.replace(u'@', dir.path() + u'/');
    if (device == u"pty") {
        device = tnc.path();
    }
    QCOMPARE(SerialKissSource::unusableReason(device),
             unusable ? QStringLiteral("not a serial device") : QString());
}

QTEST_GUILESS_MAIN(TestSerialKissSource)
#include "test_serial_kiss_source.moc"
