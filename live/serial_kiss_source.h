// SPDX-License-Identifier: GPL-3.0-or-later
// A serial KISS TNC: a hardware TNC on a serial or USB serial port, at the
// given baud rate, 8 data bits, no parity, 1 stop bit, no flow control.
//
// A device that is missing (an adapter not plugged in yet) or busy (held by
// another program) is tried again as a refused TCP connection is; an adapter
// pulled out during the pass ends the connection. A path that can never be a
// serial TNC (a regular file, a directory, /dev/null) is refused before any
// attempt: see unusableReason.
#pragma once

#include "kiss_source.h"
#include "tnc_endpoint.h"

#include <QSerialPort>

namespace vantorel::live {

class SerialKissSource final : public KissSource {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialKissSource)

public:
    explicit SerialKissSource(SerialEndpoint endpoint, QObject* parent = nullptr);
    ~SerialKissSource() override;

    // "not a serial device" for a path that exists and can never be a serial
    // port: anything but a character device, and the system's memory devices
    // (/dev/null, /dev/zero, /dev/random ...), which read as an endless or an
    // empty stream. Empty for anything else, a missing device included, which
    // may yet be plugged in.
    static QString unusableReason(const QString& device);

    const SerialEndpoint& endpoint() const { return m_endpoint; }

protected:
    void openConnection() override;
    void closeConnection() override;

private:
    void portFailed(QSerialPort::SerialPortError error);

    SerialEndpoint m_endpoint;
    QSerialPort m_port;
};

} // namespace vantorel::live
