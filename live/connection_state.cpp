// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection_state.h"

#include "core/utc_time.h"

#include <chrono>

namespace vantorel::live {

namespace {

// Converts the Qt time to the core's UTC millisecond type, so that both the full timestamp and the
// time of day are formatted by the core from the same instant.
core::UtcMilliseconds utcTime(const QDateTime& time) {
    return core::UtcMilliseconds{std::chrono::milliseconds{time.toMSecsSinceEpoch()}};
}

// Only exactly 1 takes the singular: 0 gives "0 frames", 1 gives "1 frame", 12 gives "12 frames".
QString frameCountText(qint64 frames) {
    return QString::number(frames) + (frames == 1 ? u" frame" : u" frames");
}

// Names the whole seconds held in retryInSeconds, so a value of 4 reads "retrying in 4 s".
QString retryText(const ConnectionState& state) {
    return u"retrying in " + QString::number(state.retryInSeconds) + u" s";
}

// "04:10:00 UTC".
QString utcTimeOfDayText(const QDateTime& time) {
    return QString::fromStdString(core::utcTimeOfDayText(utcTime(time)));
}

} // namespace

QString utcText(const QDateTime& time) {
    return QString::fromStdString(core::utcTimestampText(utcTime(time)));
}

// The text depends on the phase. Waiting splits on lostAt: a connection that was up and then ended
// names the moment it was lost, while an attempt that never connected reads "cannot reach".
QString describeConnection(const ConnectionState& state) {
    using Phase = ConnectionState::Phase;
    switch (state.phase) {
    case Phase::Idle:
        return QStringLiteral("not receiving");
    case Phase::Connecting:
        return u"connecting to " + state.source;
    case Phase::Connected:
        return u"connected to " + state.source + u" since " + utcText(state.connectedSince) +
               u" with " + frameCountText(state.frames);
    case Phase::Waiting: {
        const QString retry = u" — " + retryText(state);
        if (state.lostAt.isValid()) {
            return u"lost " + state.source + u" at " + utcText(state.lostAt) + u": " +
                   state.reason + retry;
        }
        return u"cannot reach " + state.source + u": " + state.reason + retry;
    }
    case Phase::Stopped:
        return u"stopped receiving from " + state.source;
    }
    // Reached only when phase holds a value outside the named enumerators; the result is then an
    // empty string.
    return {};
}

// Only Connected and Waiting get a brief form. Idle, Connecting and Stopped fall through to
// describeConnection and read the same in both forms.
QString describeConnectionBriefly(const ConnectionState& state) {
    using Phase = ConnectionState::Phase;
    switch (state.phase) {
    case Phase::Connected:
        return u"connected since " + utcTimeOfDayText(state.connectedSince) + u", " +
               frameCountText(state.frames);
    case Phase::Waiting:
        // Neither branch names the source. A valid lostAt gives "lost at 04:12:30 UTC, retrying in
        // 4 s: connection refused", and an invalid one gives "unreachable, retrying in 1 s: …".
        return (state.lostAt.isValid() ? u"lost at " + utcTimeOfDayText(state.lostAt)
                                       : QStringLiteral("unreachable")) +
               u", " + retryText(state) + u": " + state.reason;
    case Phase::Idle:
    case Phase::Connecting:
    case Phase::Stopped:
        break;
    }
    return describeConnection(state);
}

} // namespace vantorel::live
