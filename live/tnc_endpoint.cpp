// SPDX-License-Identifier: GPL-3.0-or-later
#include "tnc_endpoint.h"

#include <limits>

namespace vantorel::live {
namespace {

bool allDigits(QStringView text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

template <typename T>
std::optional<T> fail(QString* errorString, const QString& message) {
    if (errorString) {
        *errorString = message;
    }
    return std::nullopt;
}

QString quoted(QStringView text) {
    return u'"' + text.toString() + u'"';
}

} // namespace

QString TcpEndpoint::displayName() const {
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return shownHost + u':' + QString::number(port);
}

QString SerialEndpoint::displayName() const {
    return device + u" (" + QString::number(baudRate) + u" Bd)";
}

std::optional<TcpEndpoint> parseTcpEndpoint(QStringView text, QString* errorString) {
    using Result = TcpEndpoint;
    const QString expected = QStringLiteral("expected HOST:PORT, for example localhost:8001");
    if (text.isEmpty()) {
        return fail<Result>(errorString, u"no TNC address given: " + expected);
    }
    QStringView host;
    QStringView port;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0) {
            return fail<Result>(errorString, u"no \"]\" after the IPv6 address in " + quoted(text));
        }
        host = text.mid(1, close - 1);
        const QStringView rest = text.mid(close + 1);
        if (!rest.startsWith(u':')) {
            return fail<Result>(errorString, u"no port after the IPv6 address in " + quoted(text) +
                                                 u": " + expected);
        }
        port = rest.mid(1);
        if (host.isEmpty()) {
            return fail<Result>(errorString, u"no host in " + quoted(text) + u": " + expected);
        }
    } else {
        const qsizetype colon = text.lastIndexOf(u':');
        if (colon < 0) {
            return fail<Result>(errorString, u"no port in " + quoted(text) + u": " + expected);
        }
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.contains(u':') && !host.contains(u'/')) {
            return fail<Result>(errorString, u"an IPv6 address goes in brackets, as in "
                                             u"[::1]:8001, not " +
                                                 quoted(text));
        }
        if (host.isEmpty()) {
            return fail<Result>(errorString, u"no host in " + quoted(text) + u": " + expected);
        }
    }
    for (const QChar c : host) {
        if (c.isSpace() || c == u'/' || c == u'[' || c == u']') {
            return fail<Result>(errorString, quoted(host) + u" is no host name or address");
        }
    }
    bool ok = false;
    const uint number = allDigits(port) ? port.toUInt(&ok) : 0;
    if (!ok || number < 1 || number > std::numeric_limits<quint16>::max()) {
        return fail<Result>(errorString,
                            u"the port must be a number from 1 to 65535, not " + quoted(port));
    }
    return TcpEndpoint{host.toString(), static_cast<quint16>(number)};
}

std::optional<SerialEndpoint> parseSerialEndpoint(QStringView text, QString* errorString) {
    using Result = SerialEndpoint;
    const QString expected =
        QStringLiteral("expected DEVICE[:BAUD], for example /dev/ttyUSB0:9600");
    if (text.isEmpty()) {
        return fail<Result>(errorString, u"no serial device given: " + expected);
    }
    SerialEndpoint endpoint;
    const qsizetype colon = text.lastIndexOf(u':');
    const QStringView last = colon < 0 ? QStringView() : text.mid(colon + 1);
    if (colon < 0 || last.contains(u'.') || last.contains(u'-')) {
        endpoint.device = text.toString();
        return endpoint;
    }
    endpoint.device = text.left(colon).toString();
    if (endpoint.device.isEmpty()) {
        return fail<Result>(errorString, u"no device in " + quoted(text) + u": " + expected);
    }
    bool ok = false;
    const qint32 baudRate = allDigits(last) ? last.toInt(&ok) : 0;
    if (!ok || baudRate <= 0) {
        return fail<Result>(errorString,
                            u"the baud rate must be a positive whole number, not " + quoted(last));
    }
    endpoint.baudRate = baudRate;
    return endpoint;
}

} // namespace vantorel::live
