// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_kiss_source.h"

#include <QFile>
#include <QSignalBlocker>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>

namespace vantorel::live {
namespace {

QString reasonFor(QSerialPort::SerialPortError error, const QString& systemText) {
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("no such device (is the TNC plugged in?)");
    case QSerialPort::PermissionError:
        return u"no access: the device is in use by another program or its permissions do "
               u"not allow it (" +
               systemText + u')';
    // A device that goes away shows as either, with a system text of no use.
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
        return QStringLiteral("the device went away (unplugged?)");
    default:
        return systemText;
    }
}

// Linux's major number of /dev/mem, /dev/null, /dev/zero, /dev/full,
// /dev/random and their kin.
constexpr unsigned MemoryDevicesMajor = 1;

} // namespace

QString SerialKissSource::unusableReason(const QString& device) {
    struct stat status {};
    if (::stat(QFile::encodeName(device).constData(), &status) != 0) {
        return {};
    }
    if (!S_ISCHR(status.st_mode) || major(status.st_rdev) == MemoryDevicesMajor) {
        return QStringLiteral("not a serial device");
    }
    return {};
}

SerialKissSource::SerialKissSource(SerialEndpoint endpoint, QObject* parent)
    : KissSource(endpoint.displayName(), parent)
    , m_endpoint(std::move(endpoint)) {
    // readyRead is not sent again while its handler runs, and the handler
    // runs as long as the bytes take to process, events included: what came
    // in meanwhile is taken before it returns, or it would wait for the next
    // bytes to arrive.
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        while (m_port.bytesAvailable() > 0) {
            deliver(m_port.readAll());
        }
    });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialKissSource::portFailed);
}

SerialKissSource::~SerialKissSource() {
    disconnect(&m_port, nullptr, this, nullptr);
    m_port.close();
}

void SerialKissSource::openConnection() {
    m_port.setPortName(m_endpoint.device);
    m_port.setBaudRate(m_endpoint.baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // The open's own failure is reported below, not through errorOccurred.
    const QSignalBlocker blocker(m_port);
    if (m_port.open(QIODevice::ReadOnly)) {
        connectionOpened();
    } else {
        attemptFailed(reasonFor(m_port.error(), m_port.errorString()));
    }
}

void SerialKissSource::closeConnection() {
    if (m_port.isOpen()) {
        deliver(m_port.readAll());
    }
    const QSignalBlocker blocker(m_port);
    m_port.close();
    m_port.clearError();
}

void SerialKissSource::portFailed(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || state().phase != ConnectionState::Phase::Connected) {
        return;
    }
    // Timeouts concern blocking calls, which this source does not make.
    if (error == QSerialPort::TimeoutError) {
        return;
    }
    const QString reason = reasonFor(error, m_port.errorString());
    deliver(m_port.readAll());
    connectionEnded(reason);
}

} // namespace vantorel::live
