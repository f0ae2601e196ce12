// SPDX-License-Identifier: GPL-3.0-or-later
// A live session's sharing with SiDS servers: one SidsSender per server, all
// reading the outbox that the session's archive feed fills (the feed queues
// every frame it archives, in the same transaction). The feed commits from
// its own thread, so the senders look at the outbox on a timer rather than
// being told of each frame; the counts of all servers together are what the
// decoder's standard error and the window's status line show.
//
// What waits when the session ends stays in the outbox, for the next session
// or vantorel-archive sids-send.
#pragma once

#include "archive/archive_location.h"
#include "archive/sids_outbox.h"
#include "sids_sender.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::archive {
class Archive;
}

namespace vantorel::live {

class SidsSharing final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidsSharing)

public:
    // servers: checked with SidsSender::isServerUrl.
    SidsSharing(archive::ArchiveLocation location, QList<QUrl> servers, SidsStation station,
                QObject* parent = nullptr);
    ~SidsSharing() override;

    // The servers as the outbox knows them (no password): what the archive
    // feed queues each frame for.
    std::vector<std::string> serverKeys() const;

    // Opens the archive (again and again until it can) and sends.
    void start();
    // Stops sending; whatever waits stays in the outbox. The counts are
    // brought up to date (what the archive feed queued last included).
    void stop();

    // Of all servers together.
    archive::OutboxCounts counts() const;
    QString countsText() const { return SidsSender::countsText(counts()); }

    // Tests make it short.
    void setLookInterval(std::chrono::milliseconds interval) { m_look.setInterval(interval); }

signals:
    void countsChanged(const archive::OutboxCounts& counts);
    // A frame refused for good, or an archive that cannot be used; message
    // names the server without its password.
    void refused(const QString& message);
    void failed(const QString& message);
    void retrying(const QString& message, int seconds);

private:
    void look();
    bool openArchive();

    archive::ArchiveLocation m_location;
    QList<QUrl> m_servers;
    SidsStation m_station;
    std::unique_ptr<archive::Archive> m_archive;
    std::vector<std::unique_ptr<SidsSender>> m_senders;
    QTimer m_look;
    bool m_reopen = false;
};

} // namespace vantorel::live
