// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcp_kiss_source.h"

#include <QSignalBlocker>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace vantorel::live {
namespace {

const QString ClosedReason = QStringLiteral("the TNC closed the connection");
const QString ResetReason = QStringLiteral("the connection was reset");

QString reasonFor(QAbstractSocket::SocketError error, const QString& systemText) {
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("host name not found");
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused (is the TNC's KISS server running?)");
    case QAbstractSocket::RemoteHostClosedError:
        return ClosedReason;
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("no answer");
    case QAbstractSocket::NetworkError:
        return u"network error: " + systemText;
    default:
        return systemText;
    }
}

} // namespace

TcpKissSource::TcpKissSource(TcpEndpoint endpoint, QObject* parent)
    : KissSource(endpoint.displayName(), parent)
    , m_endpoint(std::move(endpoint)) {
    // A TNC flushing faster than the frames are taken waits in the system's
    // buffers rather than in ours: a piece is at most this large.
    m_socket.setReadBufferSize(qint64{1} << 20);
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        attemptFailed(u"no answer within " + QString::number(ConnectTimeoutSeconds) + u" s");
    });
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        // A TNC host that vanishes without closing (power cut, cable pulled)
        // is noticed by the system's keepalive, late (after its idle time, two
        // hours by default on Linux) but not never. Silence alone proves
        // nothing: a TNC has nothing to say between passes.
        m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        m_socketCopy = ::fcntl(static_cast<int>(m_socket.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        connectionOpened();
    });
    // readyRead is not sent again while its handler runs, and the handler
    // runs as long as the bytes take to process, events included: what came
    // in meanwhile is taken before it returns, or it would wait for the next
    // bytes to arrive.
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpKissSource::readWaiting);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpKissSource::socketFailed);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        // A socket closed by the TNC has handed out all it read already.
        if (m_socket.isOpen()) {
            deliver(m_socket.readAll());
        }
        connectionEnded(endReason());
    });
}

TcpKissSource::~TcpKissSource() {
    // The socket is destroyed after this object's handlers are gone.
    disconnect(&m_socket, nullptr, this, nullptr);
    m_socket.abort();
    closeSocketCopy();
}

QString TcpKissSource::endReason() const {
    // A reset leaves the connection closed at once; a TNC that closed it in
    // order leaves it waiting for this side to close too.
    tcp_info info{};
    socklen_t size = sizeof info;
    if (m_socketCopy >= 0 && ::getsockopt(m_socketCopy, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
        info.tcpi_state == TCP_CLOSE) {
        return ResetReason;
    }
    return ClosedReason;
}

void TcpKissSource::closeSocketCopy() {
    if (m_socketCopy >= 0) {
        ::close(m_socketCopy);
        m_socketCopy = -1;
    }
}

void TcpKissSource::openConnection() {
    m_connectTimer.start(secondLength() * ConnectTimeoutSeconds);
    m_socket.connectToHost(m_endpoint.host, m_endpoint.port, QIODevice::ReadOnly);
}

void TcpKissSource::closeConnection() {
    m_connectTimer.stop();
    // Between attempts there is no connection to read from.
    if (m_socket.isOpen()) {
        deliver(m_socket.readAll());
    }
    const QSignalBlocker blocker(m_socket);
    m_socket.abort();
    closeSocketCopy();
}

void TcpKissSource::socketFailed(QAbstractSocket::SocketError error) {
    const QString reason = error == QAbstractSocket::RemoteHostClosedError
                               ? endReason()
                               : reasonFor(error, m_socket.errorString());
    if (state().phase == ConnectionState::Phase::Connecting) {
        attemptFailed(reason);
    } else {
        if (m_socket.isOpen()) {
            deliver(m_socket.readAll());
        }
        connectionEnded(reason);
    }
}

void TcpKissSource::readWaiting() {
    while (!readingPaused() && m_socket.isOpen() && m_socket.bytesAvailable() > 0) {
        deliver(m_socket.readAll());
    }
}

} // namespace vantorel::live
