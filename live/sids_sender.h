// SPDX-License-Identifier: GPL-3.0-or-later
// Shares a station's frames with one SiDS server: takes them from the
// archive's outbox (archive/sids_outbox.h) in order and POSTs each as a SiDS
// submission (core/sids_submission.h).
//
//   2xx                            sent
//   no connection, a timeout, 5xx  tried again after the outbox's back-off
//   4xx, other answers             refused for good, with the server's answer
//   a certificate error            refused, with the reason
//
// https:// goes through Qt Network's TLS with the system's certificates;
// http:// is taken too, as many mission servers speak it. A password in the
// server's URL is used to log in and never shown or stored: the server is
// named by its URL without it, in messages and in the outbox.
#pragma once

#include "archive/archive.h"
#include "archive/sids_outbox.h"
#include "core/station_position.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>

class QNetworkReply;

namespace vantorel::live {

// Who submits: the same for every frame of a sender.
struct SidsStation {
    std::int64_t noradId = 0;
    core::StationPosition position;
    // The sending program's version.
    std::string version;
};

class SidsSender final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidsSender)

public:
    // A request that has no answer after this long is tried again later.
    static constexpr int TransferTimeoutMs = 30000;

    // archive must outlive the sender and be used by no other thread.
    SidsSender(archive::Archive& archive, const QUrl& server, SidsStation station,
               QObject* parent = nullptr);
    ~SidsSender() override;

    // Whether a URL can be a SiDS server (http or https, with a host); error
    // says why not.
    static bool isServerUrl(const QUrl& url, QString& error);
    // The URL as shown and as the outbox knows it: without a password.
    static QString serverName(const QUrl& url);
    QString serverName() const { return m_serverName; }

    // Sends what waits, and from then on whatever is queued (wake()), once
    // the event loop runs.
    void start();
    // Stops sending; a request under way is abandoned and stays waiting.
    void stop();
    // Something new was queued for this server.
    void wake();

    archive::OutboxCounts counts() const { return m_counts; }
    // "SiDS: 243 sent, 2 waiting, 0 refused".
    static QString countsText(const archive::OutboxCounts& counts);

signals:
    void countsChanged(const archive::OutboxCounts& counts);
    // Nothing waits any more.
    void idle();
    // The next attempt waits seconds; message says why.
    void retrying(const QString& message, int seconds);
    // A frame was refused; message names the server and gives its answer.
    void refused(const QString& message);
    // The archive could not be read or written: sending stops.
    void failed(const QString& message);

private:
    void sendNext();
    void answered(QNetworkReply* reply);
    void updateCounts();
    void archiveFailed();

    archive::SidsOutbox m_outbox;
    QUrl m_server;
    QString m_serverName;
    std::string m_serverKey;
    SidsStation m_station;
    QNetworkAccessManager m_network;
    QTimer m_due;
    QNetworkReply* m_reply = nullptr;
    std::int64_t m_entryId = 0;
    std::int64_t m_entryTimeMs = 0;
    bool m_running = false;
    archive::OutboxCounts m_counts;
};

} // namespace vantorel::live
