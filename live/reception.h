// SPDX-License-Identifier: GPL-3.0-or-later
// A live reception: the connection to a TNC, the recording of what it sends,
// and the reader that shows it, for the window and the headless decoder alike.
//
// The reader is the caller's, with the caller's listener; that listener's
// frameReceived() forwards every frame to Reception::frameReceived(), which
// records it before the reader processes it. When the recording inserts a
// station timestamp before a data frame, the reader takes that stamp first, so
// what is shown live is exactly what the recording reads back.
//
// Bytes are processed as they arrive by one loop that does not re-enter: when
// the listener lets the event loop run (yieldToEvents) and more bytes arrive,
// they are queued behind the ones in hand. A burst is thus taken in the time
// slices the listener gives, and nothing is processed out of order.
//
// The connection's state is sent with stateChanged() when it changes and,
// while connected, once a second, so that "with N frames" stays current.
#pragma once

#include "core/channel_catalogue.h"
#include "core/received_frame.h"
#include "export/kiss_recording.h"
#include "live/connection_state.h"
#include "live/tnc_endpoint.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <variant>

namespace vantorel::core {
class KissReader;
class TelemetryStore;
} // namespace vantorel::core

namespace vantorel::live {

class KissSource;

using TncSource = std::variant<TcpEndpoint, SerialEndpoint>;

// Where a reception records, as the file system names it (bytes, never
// recoded): the file at path, or with inFolder a new file in the folder at
// path ("" the current one) under the first free name of the start time's
// second (KissRecording::openNew).
struct RecordingPlace {
    std::string path;
    bool inFolder = false;
};

// "localhost:8001", "/dev/ttyUSB0 (9600 Bd)".
QString displayName(const TncSource& source);

class Reception final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Reception)

public:
    // reader and store must outlive the reception.
    Reception(core::KissReader& reader, core::TelemetryStore& store, QObject* parent = nullptr);
    ~Reception() override;

    // Creates the recording at recordingPath (an existing file is never
    // replaced), then starts a fresh selection in the store (the newest records
    // kept, counts at 0), a fresh stream in the reader, and the connection.
    // False with errorString() when the recording cannot be created or a
    // reception runs already; nothing is started then.
    bool start(const TncSource& source, const QString& recordingPath);
    bool start(const TncSource& source, const RecordingPlace& place);
    // Processes what has arrived, finishes a frame cut off in the middle as
    // the end of a file does, closes the recording and the connection. Does
    // nothing when no reception runs. Called while a piece is being processed
    // (from the listener's yieldToEvents), it ends the reception as soon as
    // that piece is done.
    void stop();

    bool isRunning() const { return m_running; }
    // Idle before the first start, Stopped after stop().
    const ConnectionState& state() const;
    QString recordingPath() const { return m_recordingPath; }
    // The recording's path as created, in bytes.
    const std::string& recordingFile() const { return m_recording.path(); }
    QString errorString() const { return m_errorString; }

    // The listener's frameReceived() calls this for every frame the reader
    // takes, before the reader processes it.
    void frameReceived(const core::ReceivedFrame& frame);

    // How long one second of the reconnect waits and of the sync timer lasts;
    // tests make it shorter.
    void setSecondLength(std::chrono::milliseconds length);

signals:
    void stateChanged(const vantorel::live::ConnectionState& state);
    // A write to the recording failed after it was created; sent once. The
    // reception goes on showing frames.
    void recordingFailed(const QString& errorString);
    // A text to show once, such as that a kind's oldest records are no longer
    // kept.
    void notice(const QString& text);
    // After each piece of bytes processed: the store and the hex dump have
    // grown.
    void framesProcessed();

private:
    void takeBytes(const QByteArray& bytes);
    void takeConnectionLost();
    // Processes the queued pieces in order, unless that is under way already.
    void processQueue();
    void finish();
    void checkRecording();
    void checkRollOver();
    void tick();

    core::KissReader& m_reader;
    core::TelemetryStore& m_store;
    std::unique_ptr<KissSource> m_source;
    exports::KissRecording m_recording;
    QTimer m_tickTimer;
    std::chrono::milliseconds m_secondLength{1000};
    // A piece of bytes, or the end of a connection's stream (null bytes).
    std::deque<QByteArray> m_queue;
    ConnectionState m_idleState;
    QString m_recordingPath;
    QString m_errorString;
    std::array<bool, core::GroupCount> m_rollOverNoticed{};
    bool m_running = false;
    bool m_processing = false;
    bool m_finishPending = false;
    bool m_recordingFailureSent = false;
};

} // namespace vantorel::live
