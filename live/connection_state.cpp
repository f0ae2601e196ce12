// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection_state.h"

#include <QTimeZone>

namespace vantorel::live {

QString utcText(const QDateTime& time) {
    return time.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           u" UTC";
}

QString describeConnection(const ConnectionState& state) {
    using Phase = ConnectionState::Phase;
    switch (state.phase) {
    case Phase::Idle:
        return QStringLiteral("not receiving");
    case Phase::Connecting:
        return u"connecting to " + state.source;
    case Phase::Connected:
        return u"connected to " + state.source + u" since " + utcText(state.connectedSince) +
               u" with " + QString::number(state.frames) +
               (state.frames == 1 ? u" frame" : u" frames");
    case Phase::Waiting: {
        const QString retry = u" — retrying in " + QString::number(state.retryInSeconds) + u" s";
        if (state.lostAt.isValid()) {
            return u"lost " + state.source + u" at " + utcText(state.lostAt) + u": " +
                   state.reason + retry;
        }
        return u"cannot reach " + state.source + u": " + state.reason + retry;
    }
    case Phase::Stopped:
        return u"stopped receiving from " + state.source;
    }
    return {};
}

} // namespace vantorel::live
