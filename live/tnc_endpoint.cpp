// SPDX-License-Identifier: GPL-3.0-or-later
#include "tnc_endpoint.h"

#include <string>

namespace vantorel::live {
namespace {

// Builds the string from the data and its size and decodes it as UTF-8, so the whole std::string
// is taken and not only the part before a null.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The plain parser's error, when the caller wants it.
template <typename Address>
std::optional<Address> parsed(QStringView text, QString* errorString,
                              std::optional<Address> (*parse)(std::string_view, std::string*)) {
    // The string_view handed to the parser points into utf8, which lives until this function
    // returns, past the parser's call.
    const QByteArray utf8 = text.toUtf8();
    std::string error;
    std::optional<Address> address =
        parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), &error);
    // The error text is copied only on failure and only when the caller gave a place for it; on
    // success *errorString is left as it was.
    if (!address && errorString) {
        *errorString = fromUtf8(error);
    }
    return address;
}

} // namespace

QString TcpEndpoint::displayName() const {
    // A host holding a colon, as an IPv6 address does, is bracketed so the port's colon stays
    // apart: "::1" with port 8001 shows as "[::1]:8001".
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return shownHost + u':' + QString::number(port);
}

QString SerialEndpoint::displayName() const {
    // "/dev/ttyUSB0" at 9600 shows as "/dev/ttyUSB0 (9600 Bd)".
    return device + u" (" + QString::number(baudRate) + u" Bd)";
}

TcpEndpoint toEndpoint(const core::TcpAddress& address) {
    return TcpEndpoint{fromUtf8(address.host), address.port};
}

SerialEndpoint toEndpoint(const core::SerialAddress& address) {
    return SerialEndpoint{fromUtf8(address.device), address.baudRate};
}

std::optional<TcpEndpoint> parseTcpEndpoint(QStringView text, QString* errorString) {
    // The template's Address is deduced from the parser's pointer type, so this one helper serves
    // both the TCP and the serial parser.
    const auto address = parsed(text, errorString, &core::parseTcpAddress);
    return address ? std::optional(toEndpoint(*address)) : std::nullopt;
}

std::optional<SerialEndpoint> parseSerialEndpoint(QStringView text, QString* errorString) {
    const auto address = parsed(text, errorString, &core::parseSerialAddress);
    return address ? std::optional(toEndpoint(*address)) : std::nullopt;
}

} // namespace vantorel::live
