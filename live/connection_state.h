// SPDX-License-Identifier: GPL-3.0-or-later
// Where a live reception stands, as a plain value, and the text that shows it
// to the operator (the decoder's stderr, the tooltip of the window's status
// line):
//
//   connecting to localhost:8001
//   connected to localhost:8001 since 2026-12-13 04:10:00 UTC with 12 frames
//   lost localhost:8001 at 2026-12-13 04:12:30 UTC: connection refused — retrying in 4 s
//   cannot reach nosuch.example:8001: host name not found — retrying in 1 s
//
// The window's status line is narrow and also names the recording, so it
// shows the brief form: what changes from second to second first, the source
// (which the operator chose) only where it is the point, times of day alone:
//
//   connecting to localhost:8001
//   connected since 04:10:00 UTC, 12 frames
//   lost at 04:12:30 UTC, retrying in 4 s: connection refused
//   unreachable, retrying in 1 s: host name not found
//
// Times are UTC, as the station's timestamp frames are.
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace vantorel::live {

struct ConnectionState {
    enum class Phase {
        Idle,       // not started
        Connecting, // an attempt is under way
        Connected,  // bytes may arrive
        Waiting,    // the last attempt failed or the connection ended; retrying later
        Stopped     // stopped by the user; no more attempts
    };

    Phase phase = Phase::Idle;
    // The TNC as the user named it: "localhost:8001", "/dev/ttyUSB0 (9600 Bd)".
    QString source;
    // When the current connection came up (Connected).
    QDateTime connectedSince;
    // When the last connection that was up ended; kept while retrying, cleared
    // when a connection comes up again.
    QDateTime lostAt;
    // Frames received since the session started, over every connection it
    // made: the count that the records shown were decoded from.
    qint64 frames = 0;
    // Connections that came up since the session started; every one after
    // the first is a reconnect.
    int connections = 0;
    // Why the last attempt failed or the connection ended (Waiting).
    QString reason;
    // The wait before the next attempt (Waiting).
    int retryInSeconds = 0;
};

// The state in one line, as in the examples above.
QString describeConnection(const ConnectionState& state);
QString describeConnectionBriefly(const ConnectionState& state);

// "2026-12-13 04:10:00 UTC".
QString utcText(const QDateTime& time);

} // namespace vantorel::live

// For queued connections and test tables.
Q_DECLARE_METATYPE(vantorel::live::ConnectionState)
