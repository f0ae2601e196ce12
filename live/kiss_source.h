// SPDX-License-Identifier: GPL-3.0-or-later
// A TNC that hands out a KISS byte stream: the connection to it, kept up for a
// whole session.
//
// start() makes the first attempt. An attempt that fails, and a connection that
// ends, are followed by another attempt after the wait of ReconnectPolicy, for
// as long as the session lasts; stop() ends it. The bytes are handed on as they
// arrive, in pieces of any size: framing is the reader's business. Everything
// runs on the thread the source lives on, through its event loop.
#pragma once

#include "connection_state.h"
#include "reconnect_policy.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace vantorel::live {

class KissSource : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KissSource)

public:
    ~KissSource() override;

    // Makes the first attempt; a source that runs already is left as it is.
    void start();
    // Delivers what has arrived, closes the connection and makes no more
    // attempts. connectionLost is not sent for it.
    void stop();

    const ConnectionState& state() const { return m_state; }
    // Adds to the frame count of the session. Sends no stateChanged: whoever
    // shows the count reads state() when it shows it.
    void addFrames(qint64 count);

    // While paused, bytes stay with the connection (the system's buffers and
    // then the sender wait), so that a sender faster than the processing
    // cannot fill memory. Resuming takes up what waits.
    void setReadingPaused(bool paused);

    // How long one second of the reconnect policy's waits lasts; 1 s unless a
    // test makes it shorter. The texts keep naming whole seconds.
    void setSecondLength(std::chrono::milliseconds length) { m_secondLength = length; }

signals:
    void bytesReceived(const QByteArray& bytes);
    void stateChanged(const vantorel::live::ConnectionState& state);
    // A connection that was up has ended, with its reason. Every byte it
    // brought has been sent before; the next connection's bytes start a new
    // stream, so a frame cut off here is finished as it stands.
    void connectionLost(const QString& reason);

protected:
    KissSource(QString displayName, QObject* parent);

    // Begins an attempt; ends it, now or later, with connectionOpened() or
    // attemptFailed().
    virtual void openConnection() = 0;
    // Delivers what can still be read, then closes the connection or cancels
    // the attempt, without calling back.
    virtual void closeConnection() = 0;

    void connectionOpened();
    void attemptFailed(const QString& reason);
    // The connection that was up has ended; the subclass has delivered what
    // it could still read.
    void connectionEnded(const QString& reason);
    void deliver(const QByteArray& bytes);
    bool readingPaused() const { return m_readingPaused; }
    // Delivers what the connection holds, unless reading is paused.
    virtual void readWaiting() {}

    std::chrono::milliseconds secondLength() const { return m_secondLength; }

private:
    void attempt();
    void retryLater(const QString& reason);
    void setPhase(ConnectionState::Phase phase);

    ConnectionState m_state;
    ReconnectPolicy m_policy;
    QTimer m_retryTimer;
    std::chrono::milliseconds m_secondLength{1000};
    bool m_readingPaused = false;
};

} // namespace vantorel::live
