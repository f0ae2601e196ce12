// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss_source.h"

#include <utility>

namespace vantorel::live {

using Phase = ConnectionState::Phase;

// The display name is stored once and kept across sessions. The retry timer is single-shot, so
// each wait leads to exactly one attempt.
KissSource::KissSource(QString displayName, QObject* parent)
    : QObject(parent) {
    m_state.source = std::move(displayName);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &KissSource::attempt);
}

KissSource::~KissSource() = default;

void KissSource::start() {
    // Only an idle or stopped source starts. Resetting the policy, lostAt and the counts makes
    // each session's waits and totals begin afresh.
    if (m_state.phase == Phase::Idle || m_state.phase == Phase::Stopped) {
        m_policy.reset();
        m_state.lostAt = {};
        m_state.frames = 0;
        m_state.connections = 0;
        attempt();
    }
}

void KissSource::stop() {
    if (m_state.phase == Phase::Idle || m_state.phase == Phase::Stopped) {
        return;
    }
    // The timer is stopped before closing, so a pending retry cannot open a new attempt after the
    // stop.
    m_retryTimer.stop();
    closeConnection();
    setPhase(Phase::Stopped);
}

void KissSource::addFrames(qint64 count) {
    m_state.frames += count;
}

void KissSource::setReadingPaused(bool paused) {
    if (paused == m_readingPaused) {
        return;
    }
    m_readingPaused = paused;
    // Pausing only sets the flag; it is left to readWaiting in the subclass to honour it.
    if (!paused) {
        // Not from inside the caller, which may be processing bytes now.
        QMetaObject::invokeMethod(this, &KissSource::readWaiting, Qt::QueuedConnection);
    }
}

void KissSource::connectionOpened() {
    // A callback that arrives when no attempt is under way, such as one after stop(), is ignored.
    // Resetting the policy makes the next loss wait the first delay again.
    if (m_state.phase != Phase::Connecting) {
        return;
    }
    m_policy.reset();
    ++m_state.connections;
    m_state.connectedSince = QDateTime::currentDateTimeUtc();
    m_state.lostAt = {};
    m_state.reason.clear();
    setPhase(Phase::Connected);
}

void KissSource::attemptFailed(const QString& reason) {
    if (m_state.phase != Phase::Connecting) {
        return;
    }
    closeConnection();
    retryLater(reason);
}

void KissSource::connectionEnded(const QString& reason) {
    if (m_state.phase != Phase::Connected) {
        return;
    }
    // Moved on first, so that nothing the closing sets off counts as a second end.
    m_state.phase = Phase::Waiting;
    // Stamped before closing, so the time recorded is when the loss was noticed rather than when
    // the closing finished.
    m_state.lostAt = QDateTime::currentDateTimeUtc();
    closeConnection();
    emit connectionLost(reason);
    retryLater(reason);
}

void KissSource::deliver(const QByteArray& bytes) {
    if (!bytes.isEmpty()) {
        emit bytesReceived(bytes);
    }
}

void KissSource::attempt() {
    setPhase(Phase::Connecting);
    openConnection();
}

void KissSource::retryLater(const QString& reason) {
    // A handler of connectionLost may have stopped the source.
    if (m_state.phase == Phase::Stopped) {
        return;
    }
    m_state.reason = reason;
    // The timer runs for secondLength times the policy's delay. For example, a delay of 4 with a
    // 250 ms second fires after 1000 ms, while the state still says 4 s.
    m_state.retryInSeconds = m_policy.nextDelaySeconds();
    setPhase(Phase::Waiting);
    m_retryTimer.start(m_secondLength * m_state.retryInSeconds);
}

// Every phase change except the direct assignment in connectionEnded goes through here. That move
// emits nothing; the Waiting state is sent by retryLater.
void KissSource::setPhase(Phase phase) {
    m_state.phase = phase;
    emit stateChanged(m_state);
}

} // namespace vantorel::live
