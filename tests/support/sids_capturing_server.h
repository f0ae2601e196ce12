// SPDX-License-Identifier: GPL-3.0-or-later
// A SiDS server of a test: captures each request and gives every one the
// answer the test asks for, on a loopback port it listens on now or later
// (a server that is down, then up); over plain HTTP, or behind TLS with the
// certificate the test gives it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace vantorel::testsupport {

struct CapturedRequest {
    QByteArray method;
    QByteArray path;
    QByteArray contentType;
    QByteArray body;
};

// Answers every request with the same status and body, and closes the
// connection. No signals of its own, so no Q_OBJECT: it can live in a header.
class CapturingServer final : public QObject {
    Q_DISABLE_COPY_MOVE(CapturingServer)

public:
    // listening: on a free port at once; else listen() starts it.
    explicit CapturingServer(int status, QByteArray body = {}, bool listening = true)
        : m_server(std::make_unique<QTcpServer>())
        , m_status(status)
        , m_body(std::move(body)) {
        connect(m_server.get(), &QTcpServer::newConnection, this, &CapturingServer::take);
        if (listening) {
            listen(0);
        }
    }

    // Behind TLS with the local certificate and key of tls, listening at once.
    CapturingServer(int status, const QSslConfiguration& tls)
        : m_status(status) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        connect(server.get(), &QSslServer::startedEncryptionHandshake, this,
                [this] { ++m_handshakes; });
        m_server = std::move(server);
        // A TLS connection is pending once its handshake is done, well after
        // newConnection.
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
                &CapturingServer::take);
        listen(0);
    }

    bool listen(quint16 port) { return m_server->listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server->serverPort(); }
    const QList<CapturedRequest>& requests() const { return m_requests; }
    // The TLS handshakes begun, those that failed included.
    int handshakes() const { return m_handshakes; }

private:
    void take() {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Behind TLS, the request may have come with the handshake.
            if (socket->bytesAvailable() > 0) {
                read(socket);
            }
        }
    }

    void read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        CapturedRequest request;
        qsizetype length = 0;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                length = value.toLongLong();
            } else if (name == "content-type") {
                request.contentType = value;
            }
        }
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, length);
        m_buffers.remove(socket);
        m_requests.append(request);
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Answer\r\nContent-Length: " +
                      QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
    int m_status;
    int m_handshakes = 0;
    QByteArray m_body;
    QList<CapturedRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace vantorel::testsupport
