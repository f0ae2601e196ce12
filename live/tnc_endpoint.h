// SPDX-License-Identifier: GPL-3.0-or-later
// The TNC a reception connects to, in Qt's types: the forms a user types are
// those of core/tnc_address.h, whose parser these wrap.
#pragma once

#include "core/tnc_address.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace vantorel::live {

struct TcpEndpoint {
    QString host;
    quint16 port = 0;

    // "localhost:8001", "[::1]:8001": the form the user typed.
    QString displayName() const;
};

struct SerialEndpoint {
    static constexpr qint32 DefaultBaudRate = core::SerialAddress::DefaultBaudRate;

    QString device;
    qint32 baudRate = DefaultBaudRate;

    // "/dev/ttyUSB0 (9600 Bd)".
    QString displayName() const;
};

TcpEndpoint toEndpoint(const core::TcpAddress& address);
SerialEndpoint toEndpoint(const core::SerialAddress& address);

// Nothing when the text is no HOST:PORT; errorString (when given) then says
// what is wrong in words fit for a usage message.
std::optional<TcpEndpoint> parseTcpEndpoint(QStringView text, QString* errorString = nullptr);

// Nothing when the text is no DEVICE[:BAUD]; errorString as above.
std::optional<SerialEndpoint> parseSerialEndpoint(QStringView text, QString* errorString = nullptr);

} // namespace vantorel::live
