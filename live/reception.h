// SPDX-License-Identifier: GPL-3.0-or-later
// A live reception: the connection to a TNC, the recording of what it sends,
// and the reading of it, for the window and the headless decoder alike.
//
// A frame goes one way:
//
//   source -> Reception (queue) -> KissReader -> Reception (records) -> shown
//
// The reception owns the reader and is its listener: it records every frame
// the reader takes and hands everything else on to the listener that shows
// the frames (the window's reading view, the decoder's writers). When the TNC
// sends no timestamps of its own, the recording puts the station's timestamp
// before the first data frame of each second; the reception names it to the
// reader (timestampBefore), which takes it before the frame, so what is shown
// live is exactly what the recording reads back.
//
// Bytes are taken in the order they came, in turns: a turn reads what is
// queued for at most a few milliseconds and then returns to the event loop,
// which paints, answers the user and brings more bytes before the next turn.
// Nothing inside a turn runs the event loop, so a turn never starts inside
// another. After each turn framesProcessed() says that the store and the hex
// dump have grown.
//
// The connection's state is sent with stateChanged() when it changes and,
// while connected, once a second, so that "with N frames" stays current.
//
// With an archive set, every frame recorded also goes to the archive, through
// a LiveArchiveFeed whose thread writes it: the recording stays the first
// copy, and an archive that is slow or away never holds up a turn. Its state
// is sent with archiveStateChanged() once a second and when the reception
// stops.
#pragma once

#include "archive/archive_location.h"
#include "archive_state.h"
#include "connection_state.h"
#include "core/channel_catalogue.h"
#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/reading_report.h"
#include "export/kiss_recording.h"
#include "tnc_endpoint.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace vantorel::core {
class TelemetryStore;
} // namespace vantorel::core

namespace vantorel::live {

class KissSource;

using TncSource = std::variant<TcpEndpoint, SerialEndpoint>;

// "localhost:8001", "/dev/ttyUSB0 (9600 Bd)".
QString displayName(const TncSource& source);
// Why source can never be received from, before any attempt ("not a serial
// device"); empty when it may be. A source that is merely unreachable now is
// tried again and again instead.
QString unusableReason(const TncSource& source);

class Reception final : public QObject, private core::ReaderListener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Reception)

public:
    // store and shown must outlive the reception; shown is told of every
    // timestamp, hex-dump line and record of the frames received.
    Reception(core::TelemetryStore& store, core::ReaderListener& shown, QObject* parent = nullptr);
    ~Reception() override;

    // Creates the recording at recordingPath (an existing file is never
    // replaced), then starts a fresh selection in the store (the newest records
    // kept, counts at 0), a fresh stream in the reader, and the connection.
    // False with errorString() when the recording cannot be created or a
    // reception runs already; nothing is started then.
    // File names are bytes: the std::string forms create exactly the name
    // given, whatever its encoding; a QString is encoded as the system does.
    bool start(const TncSource& source, const std::string& recordingFile);
    bool start(const TncSource& source, const QString& recordingPath);
    // The same with a new recording in folder ("" is the current folder),
    // under the first free name of the current second
    // (vantorel-YYYYMMDD-HHMMSS.kss, then -2, -3, ...).
    bool startInFolder(const TncSource& source, const std::string& folder);
    bool startInFolder(const TncSource& source, const QString& folder);
    // Processes what has arrived, finishes a frame cut off in the middle as
    // the end of a file does, closes the recording and the connection. Does
    // nothing when no reception runs.
    void stop();

    // A recording that holds nothing when the reception stops (the TNC was
    // never reached, or sent nothing) is removed rather than left empty.
    void setDiscardsEmptyRecording(bool discards) { m_discardsEmptyRecording = discards; }
    // The last reception stopped with nothing recorded, and its empty
    // recording was removed.
    bool recordingDiscarded() const { return m_recordingDiscarded; }
    // What the operator is told of a removed recording: "nothing received; no
    // recording kept", or "no frame received; ..." when only bytes outside
    // frames came.
    QString discardedText() const;

    // What the session has read, over every connection it made: complete once
    // the reception has stopped, and up to the end of the last connection
    // while it runs.
    const core::ReadingReport& sessionReport() const { return m_sessionReport; }
    // The records stored of a kind since the start: unlike the store's count,
    // this goes on past the store's capacity.
    qint64 recordsReceived(core::ChannelGroup group) const {
        return m_recordsReceived[static_cast<std::size_t>(group)];
    }
    // Frames longer than KissReader::MaxFrameSize, shown and recorded cut to
    // that length.
    qint64 framesTruncated() const { return m_framesTruncated; }

    bool isRunning() const { return m_running; }
    // Idle before the first start, Stopped after stop().
    const ConnectionState& state() const;
    // The recording's path, also when it could not be created; as bytes, and
    // decoded for display.
    const std::string& recordingFile() const { return m_recording.path(); }
    QString recordingPath() const;
    QString errorString() const { return m_errorString; }

    // The archive that the receptions started from now on write to, as
    // station's; none writes to no archive.
    void setArchive(std::optional<archive::ArchiveLocation> location, const QString& station);
    // The SiDS servers (as the outbox names them) that every frame archived
    // is queued for (sids_sharing.h); for the receptions started from now on.
    void setSidsServers(std::vector<std::string> servers) { m_sidsServers = std::move(servers); }
    bool archives() const { return m_archiveLocation.has_value(); }
    // While a reception archives, and after it stopped: where the archiving
    // stands. Its status is Opening before any reception archived.
    ArchiveState archiveState() const;
    // How many frames the archive's queue holds; tests make it small.
    void setArchiveQueueBound(std::size_t frames) { m_archiveQueueBound = frames; }

    // How long one second of the reconnect waits and of the sync timer lasts;
    // tests make it shorter.
    void setSecondLength(std::chrono::milliseconds length);
    // How long a turn may hold the event loop; with none, every slice of
    // bytes is a turn of its own, as tests want.
    void setTurnLength(std::chrono::milliseconds length) { m_turnLength = length; }

signals:
    void stateChanged(const vantorel::live::ConnectionState& state);
    // A write to the recording failed after it was created; sent once. The
    // reception goes on showing frames.
    void recordingFailed(const QString& errorString);
    // Once a second while archiving, and when the reception has stopped.
    void archiveStateChanged(const vantorel::live::ArchiveState& state);
    // A text to show once, such as that a kind's oldest records are no longer
    // kept.
    void notice(const QString& text);
    // After each turn: the store and the hex dump have grown.
    void framesProcessed();

private:
    // The reader's listener: records, and hands on to the shown listener.
    void showTimestamp(std::string_view timestamp) override;
    void addHexDumpLine(std::string_view line) override;
    void recordStored(core::ChannelGroup group, int slot) override;
    void yieldToEvents() override {}
    void fileFinished() override {}
    bool wantsHexDumpLines() const override;
    void frameReceived(const core::ReceivedFrame& frame) override;
    bool wantsFrames() const override { return true; }
    std::span<const std::uint8_t> timestampBefore() const override;

    bool canStart();
    void begin(const TncSource& source);
    void takeBytes(const QByteArray& bytes);
    void takeConnectionLost();
    // One turn: the queued pieces in order, for at most the turn's length
    // unless all is wanted; another turn follows when something is left.
    void process(bool all);
    // Ends the connection's stream and adds its report to the session's.
    void endStream();
    void finish();
    void report();
    void checkRecording();
    void checkRollOver();
    void checkTruncation();
    void tick();
    void startArchive();
    void finishArchive();

    core::TelemetryStore& m_store;
    core::ReaderListener& m_shown;
    core::KissReader m_reader;
    std::unique_ptr<KissSource> m_source;
    exports::KissRecording m_recording;
    QTimer m_tickTimer;
    QTimer m_turnTimer;
    std::chrono::milliseconds m_secondLength{1000};
    // A turn holds the event loop at most this long: often enough for a window
    // to stay responsive while a TNC flushes thousands of frames, rarely
    // enough that they are taken at the reader's speed.
    std::chrono::milliseconds m_turnLength{15};
    // Pieces of bytes, or the end of a connection's stream (null bytes), and
    // how much of the first one has been read.
    std::deque<QByteArray> m_queue;
    qsizetype m_queueOffset = 0;
    // The bytes of m_queue not yet processed.
    qsizetype m_queuedBytes = 0;
    ConnectionState m_idleState;
    QString m_errorString;
    std::array<bool, core::GroupCount> m_rollOverNoticed{};
    std::array<qint64, core::GroupCount> m_recordsReceived{};
    core::ReadingReport m_sessionReport;
    qint64 m_framesRecorded = 0;
    qint64 m_framesTruncated = 0;
    bool m_truncationNoticed = false;
    bool m_running = false;
    bool m_recordingFailureSent = false;
    bool m_discardsEmptyRecording = false;
    bool m_recordingDiscarded = false;

    std::optional<archive::ArchiveLocation> m_archiveLocation;
    QString m_archiveStation;
    std::vector<std::string> m_sidsServers;
    std::size_t m_archiveQueueBound = archive::LiveArchiveFeed::DefaultQueueBound;
    std::unique_ptr<archive::LiveArchiveFeed> m_archiveFeed;
    // The TNC sends timestamp frames of its own: they give the frames their
    // times in the archive, as they do in the recording; the latest one's.
    bool m_tncSendsTimestamps = false;
    std::optional<std::int64_t> m_tncTimeMs;
    // The clock's time of the slice of bytes being read, in milliseconds.
    std::int64_t m_sliceTimeMs = 0;
    // The last archiving's state, kept after it stopped.
    ArchiveState m_archiveState;
};

} // namespace vantorel::live
