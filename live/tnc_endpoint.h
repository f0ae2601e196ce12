// SPDX-License-Identifier: GPL-3.0-or-later
// The text forms in which a user names a TNC, on a command line or in a dialog.
//
// KISS over TCP: HOST:PORT, where HOST is a name ("localhost"), an IPv4 address
// or an IPv6 address in brackets ("[::1]:8001"), and PORT is 1..65535.
//
// Serial KISS TNC: DEVICE[:BAUD], the device path and an optional baud rate
// (9600 when left out); the line is always 8 data bits, no parity, 1 stop bit.
// The baud rate is the part after the last ":" when it is all digits. Device
// names under /dev/serial/by-path hold colons of their own ("...-usb-0:1.4:1.0-
// port0"), so a last part with "." or "-" in it belongs to the device name; any
// other last part is a mistyped baud rate.
#pragma once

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
    static constexpr qint32 DefaultBaudRate = 9600;

    QString device;
    qint32 baudRate = DefaultBaudRate;

    // "/dev/ttyUSB0 (9600 Bd)".
    QString displayName() const;
};

// Nothing when the text is no HOST:PORT; errorString (when given) then says
// what is wrong in words fit for a usage message.
std::optional<TcpEndpoint> parseTcpEndpoint(QStringView text, QString* errorString = nullptr);

// Nothing when the text is no DEVICE[:BAUD]; errorString as above.
std::optional<SerialEndpoint> parseSerialEndpoint(QStringView text, QString* errorString = nullptr);

} // namespace vantorel::live
