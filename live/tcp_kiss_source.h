// SPDX-License-Identifier: GPL-3.0-or-later
// KISS over TCP, as a client: the way Direwolf (port 8001 by default) and
// gr-satellites serve received frames.
#pragma once

#include "kiss_source.h"
#include "tnc_endpoint.h"

#include <QTcpSocket>
#include <QTimer>

namespace vantorel::live {

class TcpKissSource final : public KissSource {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TcpKissSource)

public:
    // An attempt that gets no answer in this many seconds (of the reconnect
    // policy's length) counts as failed, rather than waiting for the system's
    // own limit of minutes.
    static constexpr int ConnectTimeoutSeconds = 10;

    explicit TcpKissSource(TcpEndpoint endpoint, QObject* parent = nullptr);
    ~TcpKissSource() override;

    const TcpEndpoint& endpoint() const { return m_endpoint; }

protected:
    void openConnection() override;
    void closeConnection() override;
    void readWaiting() override;

private:
    void socketFailed(QAbstractSocket::SocketError error);
    // Why the TNC's side ended the connection: closed, or reset. Qt tells
    // both as RemoteHostClosedError, and has closed its descriptor by then.
    QString endReason() const;
    void closeSocketCopy();

    TcpEndpoint m_endpoint;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
    // A second descriptor of the connected socket, which keeps it open after
    // Qt closed its own, so that endReason() can still ask the system how it
    // ended; closed with the connection.
    int m_socketCopy = -1;
};

} // namespace vantorel::live
