// SPDX-License-Identifier: GPL-3.0-or-later
// Watches a KissSource for a test: every state it passes through, every byte
// and every lost connection, in order.
#pragma once

#include "live/kiss_source.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace vantorel::testsupport {

class SourceWatch final {
public:
    explicit SourceWatch(live::KissSource& source) {
        QObject::connect(&source, &live::KissSource::stateChanged, &source,
                         [this](const live::ConnectionState& state) {
                             states += state;
                             texts += live::describeConnection(state);
                         });
        QObject::connect(&source, &live::KissSource::bytesReceived, &source,
                         [this](const QByteArray& piece) { bytes += piece; });
        QObject::connect(&source, &live::KissSource::connectionLost, &source,
                         [this](const QString& reason) {
                             lost += reason;
                             bytesAtLoss += bytes.size();
                         });
    }

    // The phases passed through, one letter each: Idle, Connecting, Connected
    // ('+'), Waiting, Stopped ('.').
    QByteArray phases() const {
        QByteArray letters;
        for (const auto& state : states) {
            letters += "IC+W."[static_cast<int>(state.phase)];
        }
        return letters;
    }
    // The waits announced, in order.
    QList<int> waits() const {
        QList<int> seconds;
        for (const auto& state : states) {
            if (state.phase == live::ConnectionState::Phase::Waiting) {
                seconds += state.retryInSeconds;
            }
        }
        return seconds;
    }
    int count(live::ConnectionState::Phase phase) const {
        int n = 0;
        for (const auto& state : states) {
            n += state.phase == phase ? 1 : 0;
        }
        return n;
    }

    QList<live::ConnectionState> states;
    QStringList texts;
    QByteArray bytes;
    QStringList lost;
    // How many bytes had arrived when each connection was lost.
    QList<qsizetype> bytesAtLoss;
};

} // namespace vantorel::testsupport
