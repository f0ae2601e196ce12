// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcp_kiss_source.h"

#include <QSignalBlocker>

#include <utility>

namespace vantorel::live {
namespace {

QString reasonFor(QAbstractSocket::SocketError error, const QString& systemText) {
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("host name not found");
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("connection refused (is the TNC's KISS server running?)");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("the TNC closed the connection");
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
        connectionOpened();
    });
    // readyRead is not sent again while its handler runs, and the handler
    // runs as long as the bytes take to process, events included: what came
    // in meanwhile is taken before it returns, or it would wait for the next
    // bytes to arrive.
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        while (m_socket.bytesAvailable() > 0) {
            deliver(m_socket.readAll());
        }
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpKissSource::socketFailed);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        // A socket closed by the TNC has handed out all it read already.
        if (m_socket.isOpen()) {
            deliver(m_socket.readAll());
        }
        connectionEnded(QStringLiteral("the TNC closed the connection"));
    });
}

TcpKissSource::~TcpKissSource() {
    // The socket is destroyed after this object's handlers are gone.
    disconnect(&m_socket, nullptr, this, nullptr);
    m_socket.abort();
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
}

void TcpKissSource::socketFailed(QAbstractSocket::SocketError error) {
    const QString reason = reasonFor(error, m_socket.errorString());
    if (state().phase == ConnectionState::Phase::Connecting) {
        attemptFailed(reason);
    } else {
        if (m_socket.isOpen()) {
            deliver(m_socket.readAll());
        }
        connectionEnded(reason);
    }
}

} // namespace vantorel::live
