// SPDX-License-Identifier: GPL-3.0-or-later
#include "sids_sender.h"

#include "core/sids_submission.h"
#include "core/utc_time.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <chrono>

namespace vantorel::live {
namespace {

// Wall-clock milliseconds since the epoch: the scale that entries' dueMs is compared against and
// that retryLater is given.
std::int64_t nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The first line of a server's answer, short enough for a status line.
QString firstLine(const QByteArray& body) {
    constexpr qsizetype Longest = 200;
    // Reading at most 800 bytes is enough for 200 characters, since no UTF-8 character is longer
    // than 4 bytes; trimming first drops leading blank lines, so "\n  Bad frame\nmore" gives "Bad
    // frame".
    QString line = QString::fromUtf8(body.left(Longest * 4)).trimmed();
    line = line.section(QLatin1Char('\n'), 0, 0).trimmed();
    // A longer line keeps its first 200 characters plus an ellipsis.
    if (line.size() > Longest) {
        line = line.left(Longest) + QStringLiteral("…");
    }
    return line;
}

// Only a failed TLS handshake counts; answered refuses such a frame for good instead of retrying
// it.
bool isCertificateError(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::SslHandshakeFailedError;
}

} // namespace

// m_serverKey is built from m_serverName, so it relies on m_serverName being declared, and thus
// initialised, before it.
SidsSender::SidsSender(archive::Archive& archive, const QUrl& server, SidsStation station,
                       QObject* parent)
    : QObject(parent)
    , m_outbox(archive)
    , m_server(server)
    , m_serverName(serverName(server))
    , m_serverKey(m_serverName.toStdString())
    , m_station(std::move(station)) {
    // Single-shot: sendNext starts it for one wait at a time, and reads the outbox again when it
    // fires.
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &SidsSender::sendNext);
    // Every reply of m_network arrives here, including those that stop() aborts.
    connect(&m_network, &QNetworkAccessManager::finished, this, &SidsSender::answered);
}

SidsSender::~SidsSender() {
    stop();
}

bool SidsSender::isServerUrl(const QUrl& url, QString& error) {
    if (!url.isValid() || url.host().isEmpty()) {
        // The message uses serverName, so a password in the URL is never shown.
        error = QStringLiteral("'%1' is no URL of a server").arg(serverName(url));
        return false;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        error = QStringLiteral("'%1' is neither http:// nor https://").arg(serverName(url));
        return false;
    }
    return true;
}

QString SidsSender::serverName(const QUrl& url) {
    // Only the password is removed; a user name stays in the name and in the outbox key.
    return url.toDisplayString(QUrl::RemovePassword);
}

QString SidsSender::countsText(const archive::OutboxCounts& counts) {
    return QStringLiteral("SiDS: %1 sent, %2 waiting, %3 refused")
        .arg(counts.sent)
        .arg(counts.waiting)
        .arg(counts.refused);
}

void SidsSender::start() {
    m_running = true;
    updateCounts();
    // From the event loop, so that whoever started it hears idle() too.
    QMetaObject::invokeMethod(this, &SidsSender::sendNext, Qt::QueuedConnection);
}

// The entry being sent is neither marked sent nor refused, so it stays waiting in the outbox.
void SidsSender::stop() {
    m_running = false;
    m_due.stop();
    if (m_reply != nullptr) {
        QNetworkReply* reply = m_reply;
        // Cleared before abort(), so answered ignores the finished signal that the abort emits.
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}

void SidsSender::wake() {
    // With a request under way or a wait pending, answered or the timer calls sendNext anyway, so
    // a second request is never started.
    if (m_running && m_reply == nullptr && !m_due.isActive()) {
        QMetaObject::invokeMethod(this, &SidsSender::sendNext, Qt::QueuedConnection);
    }
    updateCounts();
}

void SidsSender::sendNext() {
    // At most one request is under way at a time.
    if (!m_running || m_reply != nullptr) {
        return;
    }
    std::optional<archive::OutboxEntry> entry;
    // false means the archive failed; an empty entry means nothing waits for this server.
    if (!m_outbox.next(m_serverKey, entry)) {
        archiveFailed();
        return;
    }
    if (!entry) {
        emit idle();
        return;
    }
    // An entry still backing off is not sent: due 5000 ms from now starts the timer for 5000 ms,
    // never longer than LongestBackoffMs.
    const std::int64_t wait = entry->dueMs - nowMs();
    if (wait > 0) {
        m_due.start(
            static_cast<int>(std::min<std::int64_t>(wait, archive::SidsOutbox::LongestBackoffMs)));
        return;
    }
    core::SidsSubmission submission;
    submission.noradId = m_station.noradId;
    submission.source = entry->station;
    submission.time = core::UtcMilliseconds{std::chrono::milliseconds{entry->timeMs}};
    // Over the air there was no KISS command byte.
    if (!entry->frame.empty()) {
        // The first stored byte is dropped; an empty frame stays empty.
        submission.frame.assign(entry->frame.begin() + 1, entry->frame.end());
    }
    submission.position = m_station.position;
    submission.version = m_station.version;

    QNetworkRequest request(m_server);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArray("vantorel/" + QByteArray::fromStdString(m_station.version)));
    // A request that times out gets no HTTP status, so answered retries it later.
    request.setTransferTimeout(TransferTimeoutMs);
    // Kept for answered, which learns nothing of the entry from the reply.
    m_entryId = entry->id;
    m_entryTimeMs = entry->timeMs;
    m_reply = m_network.post(request, QByteArray::fromStdString(core::sidsFormText(submission)));
}

void SidsSender::answered(QNetworkReply* reply) {
    reply->deleteLater();
    // A reply that stop() abandoned; deleteLater is still called for it.
    if (reply != m_reply) {
        return;
    }
    m_reply = nullptr;
    // 0 when there was no HTTP answer at all, such as a refused connection or a timeout.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString frameTime = QString::fromStdString(
        core::utcIsoText(core::UtcMilliseconds{std::chrono::milliseconds{m_entryTimeMs}}));
    bool ok = true;
    if (status >= 200 && status < 300) {
        ok = m_outbox.markSent(m_entryId);
    } else if (isCertificateError(error) || (status >= 300 && status < 500)) {
        const QString answer =
            status != 0 ? QStringLiteral("%1 %2").arg(status).arg(firstLine(reply->readAll()))
                        : reply->errorString();
        ok = m_outbox.markRefused(m_entryId, answer.trimmed().toStdString());
        if (ok) {
            emit refused(QStringLiteral("%1 refused the frame of %2: %3")
                             .arg(m_serverName, frameTime, answer.trimmed()));
        }
    } else {
        const QString why =
            status != 0 ? QStringLiteral("%1 %2").arg(status).arg(firstLine(reply->readAll()))
                        : reply->errorString();
        std::optional<archive::OutboxEntry> entry;
        // The next entry is read again only to learn its due time; (1500 + 999) / 1000 gives 2 s,
        // a time already past gives 0.
        ok = m_outbox.retryLater(m_entryId, nowMs()) && m_outbox.next(m_serverKey, entry);
        if (ok && entry) {
            const auto seconds =
                static_cast<int>(std::max<std::int64_t>(0, (entry->dueMs - nowMs() + 999) / 1000));
            // The password may be in Qt's own error text, which names the URL.
            QString shown = why.trimmed();
            // Qt's error text can contain the full URL with its password, so it is replaced by the
            // password-free name.
            shown.replace(m_server.toString(), m_serverName);
            emit retrying(QStringLiteral("%1: %2").arg(m_serverName, shown), seconds);
        }
    }
    // Any outbox failure stops the sender instead of going on.
    if (!ok) {
        archiveFailed();
        return;
    }
    updateCounts();
    // Goes straight on to the next entry, or to a wait or idle().
    sendNext();
}

void SidsSender::updateCounts() {
    archive::OutboxCounts counts;
    // On a failing read the last counts stay and nothing is emitted.
    if (!m_outbox.counts(m_serverKey, counts)) {
        return;
    }
    // countsChanged is emitted only when a count actually changed.
    if (counts != m_counts) {
        m_counts = counts;
        emit countsChanged(m_counts);
    }
}

void SidsSender::archiveFailed() {
    // Stopped first, so failed() is heard with no request under way or timer pending.
    stop();
    emit failed(QStringLiteral("the SiDS outbox cannot be used: %1")
                    .arg(QString::fromStdString(m_outbox.errorString())));
}

} // namespace vantorel::live
