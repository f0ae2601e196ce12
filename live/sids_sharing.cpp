// SPDX-License-Identifier: GPL-3.0-or-later
#include "sids_sharing.h"

#include "archive/archive.h"

namespace vantorel::live {
namespace {

// The feed commits twice a second: looking as often keeps a frame's delay
// under a second without reading the outbox for nothing.
constexpr std::chrono::milliseconds LookInterval{500};

} // namespace

SidsSharing::SidsSharing(archive::ArchiveLocation location, QList<QUrl> servers,
                         SidsStation station, QObject* parent)
    : QObject(parent)
    , m_location(std::move(location))
    , m_servers(std::move(servers))
    , m_station(std::move(station)) {
    m_look.setInterval(LookInterval);
    connect(&m_look, &QTimer::timeout, this, &SidsSharing::look);
}

SidsSharing::~SidsSharing() {
    for (const auto& sender : m_senders) {
        sender->stop();
    }
}

std::vector<std::string> SidsSharing::serverKeys() const {
    std::vector<std::string> keys;
    for (const QUrl& server : m_servers) {
        keys.push_back(SidsSender::serverName(server).toStdString());
    }
    return keys;
}

void SidsSharing::start() {
    m_look.start();
    look();
}

void SidsSharing::stop() {
    m_look.stop();
    // A session shorter than a look has not opened the archive yet.
    if (m_archive == nullptr && !m_reopen) {
        openArchive();
    }
    for (const auto& sender : m_senders) {
        sender->stop();
        // Stopped, it sends nothing more; this only counts.
        sender->wake();
    }
}

archive::OutboxCounts SidsSharing::counts() const {
    archive::OutboxCounts total;
    for (const auto& sender : m_senders) {
        const archive::OutboxCounts counts = sender->counts();
        total.sent += counts.sent;
        total.waiting += counts.waiting;
        total.refused += counts.refused;
    }
    return total;
}

bool SidsSharing::openArchive() {
    std::string error;
    // The feed creates the archive when it is new; sending waits for it.
    m_archive = archive::Archive::open(m_location, archive::Archive::Access::Write, error);
    if (m_archive == nullptr) {
        return false;
    }
    for (const QUrl& server : m_servers) {
        auto sender = std::make_unique<SidsSender>(*m_archive, server, m_station);
        connect(sender.get(), &SidsSender::countsChanged, this,
                [this] { emit countsChanged(counts()); });
        connect(sender.get(), &SidsSender::refused, this, &SidsSharing::refused);
        connect(sender.get(), &SidsSender::retrying, this, &SidsSharing::retrying);
        // A server of the archive that went away: the senders start again
        // on a new connection at the next look.
        connect(sender.get(), &SidsSender::failed, this, [this](const QString& message) {
            m_reopen = true;
            emit failed(message);
        });
        sender->start();
        m_senders.push_back(std::move(sender));
    }
    return true;
}

void SidsSharing::look() {
    if (m_reopen) {
        m_reopen = false;
        m_senders.clear();
        m_archive.reset();
    }
    if (m_archive == nullptr) {
        openArchive();
        return;
    }
    for (const auto& sender : m_senders) {
        sender->wake();
    }
}

} // namespace vantorel::live
