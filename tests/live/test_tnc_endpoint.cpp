// SPDX-License-Identifier: GPL-3.0-or-later
// HOST:PORT and DEVICE[:BAUD] as users type them, and the words of the usage
// error when they are wrong.
#include "live/tnc_endpoint.h"

#include <QTest>

using vantorel::live::parseSerialEndpoint;
using vantorel::live::parseTcpEndpoint;
using vantorel::live::SerialEndpoint;

// Checks parseTcpEndpoint and parseSerialEndpoint row by row. Each row holds the text as typed and
// either the fields the parser should produce or the exact error message it should write. Success
// rows also check displayName(), which shows the normalised form: leading zeros are dropped and an
// IPv6 host gets its brackets back. Failure rows match the whole message, so any change to a
// message's wording must be made in these rows too.
class TestTncEndpoint final : public QObject {
    Q_OBJECT

private slots:
    void tcp_data();
    void tcp();
    void serial_data();
    void serial();
};

void TestTncEndpoint::tcp_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // The expected displayName(), which may differ from the typed text; see the leading-zeros row.
    QTest::addColumn<QString>("shown");
    // An empty host marks a row that must fail; error then holds the message.
    QTest::addColumn<QString>("error");

    QTest::newRow("name") << "localhost:8001"
                          << "localhost" << 8001 << "localhost:8001" << QString();
    QTest::newRow("IPv4") << "127.0.0.1:1"
                          << "127.0.0.1" << 1 << "127.0.0.1:1" << QString();
    // The brackets are stripped from the host but put back in the shown name, so the port stays
    // readable.
    QTest::newRow("IPv6 in brackets") << "[::1]:8001"
                                      << "::1" << 8001 << "[::1]:8001" << QString();
    QTest::newRow("highest port") << "tnc.example.org:65535"
                                  << "tnc.example.org" << 65535 << "tnc.example.org:65535"
                                  << QString();
    // The port is read as a decimal number: 08001 gives 8001, and the shown name drops the zero.
    QTest::newRow("leading zeros") << "tnc:08001"
                                   << "tnc" << 8001 << "tnc:8001" << QString();

    // Only messages about a missing part end with this example. Messages about a bad port or a bad
    // host stand alone.
    const QString expected = QStringLiteral("expected HOST:PORT, for example localhost:8001");
    QTest::newRow("empty") << ""
                           << "" << 0 << "" << QStringLiteral("no TNC address given: ") + expected;
    QTest::newRow("no port") << "localhost"
                             << "" << 0 << ""
                             << QStringLiteral("no port in \"localhost\": ") + expected;
    // A colon followed by nothing counts as a bad port, not as a missing one.
    QTest::newRow("empty port") << "localhost:"
                                << "" << 0 << ""
                                << QStringLiteral(
                                       "the port must be a number from 1 to 65535, not \"\"");
    // The two rows around this one sit just outside the allowed range of 1 to 65535.
    QTest::newRow("port 0") << "localhost:0"
                            << "" << 0 << ""
                            << QStringLiteral(
                                   "the port must be a number from 1 to 65535, not \"0\"");
    QTest::newRow("port too high")
        << "localhost:65536"
        << "" << 0 << ""
        << QStringLiteral("the port must be a number from 1 to 65535, not \"65536\"");
    QTest::newRow("port with sign")
        << "localhost:+80"
        << "" << 0 << ""
        << QStringLiteral("the port must be a number from 1 to 65535, not \"+80\"");
    // Service names are not looked up; only digits count as a port.
    QTest::newRow("port a name") << "localhost:kiss"
                                 << "" << 0 << ""
                                 << QStringLiteral(
                                        "the port must be a number from 1 to 65535, not \"kiss\"");
    QTest::newRow("no host") << ":8001"
                             << "" << 0 << ""
                             << QStringLiteral("no host in \":8001\": ") + expected;
    // Without brackets, text with several colons is refused outright rather than split into host
    // ::1 and port 8001.
    QTest::newRow("bare IPv6") << "::1:8001"
                               << "" << 0 << ""
                               << QStringLiteral(
                                      "an IPv6 address goes in brackets, as in [::1]:8001, not "
                                      "\"::1:8001\"");
    QTest::newRow("unclosed bracket")
        << "[::1:8001"
        << "" << 0 << "" << QStringLiteral("no \"]\" after the IPv6 address in \"[::1:8001\"");
    QTest::newRow("bracket without port")
        << "[::1]"
        << "" << 0 << ""
        << QStringLiteral("no port after the IPv6 address in \"[::1]\": ") + expected;
    QTest::newRow("empty brackets")
        << "[]:8001"
        << "" << 0 << "" << QStringLiteral("no host in \"[]:8001\": ") + expected;
    QTest::newRow("blank in host")
        << "tnc host:8001"
        << "" << 0 << "" << QStringLiteral("\"tnc host\" is no host name or address");
    // Non-ASCII letters are accepted and kept as typed; the host and the shown name both keep the
    // ü.
    QTest::newRow("non-ASCII name")
        << QStringLiteral("z\u00FCrich.example:8001") << QStringLiteral("z\u00FCrich.example")
        << 8001 << QStringLiteral("z\u00FCrich.example:8001") << QString();
    // A no-break space is refused just like an ordinary blank.
    QTest::newRow("no-break space in host")
        << QStringLiteral("tnc\u00A0host:8001") << "" << 0 << ""
        << QStringLiteral("\"tnc\u00A0host\" is no host name or address");
    QTest::newRow("URL") << "tcp://tnc:8001"
                         << "" << 0 << ""
                         << QStringLiteral("\"tcp://tnc\" is no host name or address");
}

void TestTncEndpoint::tcp() {
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    // Presetting the string makes each failure row prove that the parser overwrote it. Success
    // rows never look at it.
    QString errorString = QStringLiteral("untouched");
    const auto endpoint = parseTcpEndpoint(text, &errorString);
    if (host.isEmpty()) {
        QVERIFY(!endpoint);
        QCOMPARE(errorString, error);
        return;
    }
    QVERIFY2(endpoint, qPrintable(errorString));
    QCOMPARE(endpoint->host, host);
    // QCOMPARE needs both arguments to have the same type, so the port is widened to int to match
    // the column.
    QCOMPARE(int{endpoint->port}, port);
    QCOMPARE(endpoint->displayName(), shown);
}

void TestTncEndpoint::serial_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<QString>("error");

    // With no :BAUD part, the baud rate defaults to 9600.
    QTest::newRow("default baud rate") << "/dev/ttyUSB0"
                                       << "/dev/ttyUSB0" << 9600 << QString();
    QTest::newRow("baud rate") << "/dev/ttyACM1:38400"
                               << "/dev/ttyACM1" << 38400 << QString();
    QTest::newRow("short name") << "ttyS0:1200"
                                << "ttyS0" << 1200 << QString();
    // By-path names contain colons of their own, and none of them may be taken as the baud
    // separator. The next row shows that a final :19200 is still split off as the baud rate.
    QTest::newRow("by-path name") << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4:1.0-port0"
                                  << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4:1.0-port0"
                                  << 9600 << QString();
    QTest::newRow("by-path name and baud rate")
        << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4:1.0-port0:19200"
        << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1.4:1.0-port0" << 19200 << QString();

    QTest::newRow("empty") << ""
                           << "" << 0
                           << QStringLiteral(
                                  "no serial device given: expected DEVICE[:BAUD], for example "
                                  "/dev/ttyUSB0:9600");
    QTest::newRow("no device") << ":9600"
                               << "" << 0
                               << QStringLiteral(
                                      "no device in \":9600\": expected DEVICE[:BAUD], for "
                                      "example /dev/ttyUSB0:9600");
    // A colon followed by nothing is an error, not a request for the default rate.
    QTest::newRow("empty baud rate")
        << "/dev/ttyUSB0:"
        << "" << 0 << QStringLiteral("the baud rate must be a positive whole number, not \"\"");
    QTest::newRow("baud rate a word")
        << "/dev/ttyUSB0:fast"
        << "" << 0 << QStringLiteral("the baud rate must be a positive whole number, not \"fast\"");
    QTest::newRow("baud rate 0") << "/dev/ttyUSB0:0"
                                 << "" << 0
                                 << QStringLiteral(
                                        "the baud rate must be a positive whole number, not \"0\"");
    // This number is too large for an int, and it is refused with the same message instead of
    // wrapping around to some other rate.
    QTest::newRow("baud rate too large")
        << "/dev/ttyUSB0:99999999999"
        << "" << 0
        << QStringLiteral("the baud rate must be a positive whole number, not \"99999999999\"");
}

void TestTncEndpoint::serial() {
    QFETCH(QString, text);
    QFETCH(QString, device);
    QFETCH(int, baudRate);
    QFETCH(QString, error);
    QString errorString = QStringLiteral("untouched");
    const auto endpoint = parseSerialEndpoint(text, &errorString);
    // An empty device column marks a row that must fail.
    if (device.isEmpty()) {
        QVERIFY(!endpoint);
        QCOMPARE(errorString, error);
        return;
    }
    QVERIFY2(endpoint, qPrintable(errorString));
    QCOMPARE(endpoint->device, device);
    QCOMPARE(endpoint->baudRate, baudRate);
    // Built here rather than taken from a column: for example, /dev/ttyACM1 at 38400 must show as
    // "/dev/ttyACM1 (38400 Bd)".
    QCOMPARE(endpoint->displayName(), device + u" (" + QString::number(baudRate) + u" Bd)");
}

QTEST_GUILESS_MAIN(TestTncEndpoint)
#include "test_tnc_endpoint.moc"
