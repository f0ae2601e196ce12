// SPDX-License-Identifier: GPL-3.0-or-later
// A live session's frames on their way into the archive, written by a thread
// of their own so that the archive never makes reception, recording or
// showing wait.
//
// The session hands over every frame it records with take(), in the order it
// records them, with its reception time in milliseconds: the clock's when
// the recording adds the station's timestamps, the TNC's own timestamp when
// it sends them (gr-satellites), so that the archive and the recording give
// a frame the same time. The feed's thread
// opens the archive, appends the frames to an ArchiveWriter in live mode (the
// source is the session, named by its recording) and commits them twice a
// second. When the archive cannot be opened or a commit fails (the server
// restarts, the network drops), the frames stay queued in order and the thread
// tries again after 1 s, then 2, 4, up to 8 s; status() tells the session so.
//
// The queue holds at most queueBound() frames. A frame that comes while it is
// full is not kept in memory: the session's recording holds it, the first
// copy. The feed remembers which frames it let go (as ranges of their numbers
// among the frames taken), and once the archive takes writes again it reads
// them back from the recording, where the n-th archived frame of the file is
// the n-th frame taken (LogFrames: the same frames, in the same order). A frame
// read back has the time of the recording's timestamp before it (the
// second), which the archive's same-reception rule treats as the same
// reception as the live time would be.
//
// A commit whose answer was lost with the connection may have been made
// all the same: the frames are then written a second time. Nothing but the
// server can tell, and it cannot be asked while it is away.
#pragma once

#include "archive_location.h"
#include "archive_writer.h"
#include "schema.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::archive {

class Archive;
class RecordingFollower;
class SidsOutbox;

struct LiveArchiveStatus {
    enum class Phase {
        // Before the archive was first opened.
        Opening,
        // The latest commit (or opening) succeeded.
        Writing,
        // The latest attempt failed; error says why. Frames wait.
        Unreachable,
        // finish() has returned.
        Finished,
    };
    Phase phase = Phase::Opening;
    // Why the archive could not be opened or written, in the engine's words.
    std::string error;
    // Frames taken, and how many of them are in the archive (new, or found
    // archived already).
    std::int64_t taken = 0;
    std::int64_t archived = 0;
    // Of the frames not archived yet, those that are only in the recording.
    std::int64_t inRecordingOnly = 0;

    std::int64_t waiting() const { return taken - archived; }
};

class LiveArchiveFeed final {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    static constexpr std::size_t DefaultQueueBound = 65536;

    // station: the receiving station's callsign; recordingPath: the session's
    // recording (bytes as given), which names its source and gives back what
    // the queue let go. newSettings are those of an archive made now.
    LiveArchiveFeed(ArchiveLocation location, std::string station, std::string recordingPath,
                    ArchiveSettings newSettings = {});
    // finish()es with no time left: what is committed stays, the rest is in
    // the recording.
    ~LiveArchiveFeed();
    LiveArchiveFeed(const LiveArchiveFeed&) = delete;
    LiveArchiveFeed& operator=(const LiveArchiveFeed&) = delete;
    LiveArchiveFeed(LiveArchiveFeed&&) = delete;
    LiveArchiveFeed& operator=(LiveArchiveFeed&&) = delete;

    // Before start(); tests make them small.
    void setQueueBound(std::size_t frames) { m_queueBound = frames; }
    void setSecondLength(std::chrono::milliseconds length) { m_secondLength = length; }
    // The SiDS servers (named without a password, as the outbox knows them)
    // that every frame archived is queued for, in the same transaction.
    void setSidsServers(std::vector<std::string> servers) { m_sidsServers = std::move(servers); }
    std::size_t queueBound() const { return m_queueBound; }

    // Starts the thread, which opens the archive.
    void start();
    // Every frame the session records, as recorded (KISS command byte first),
    // in order; those the archive does not keep (timestamp frames, stray
    // bytes) are passed over. Never waits for the archive.
    void take(std::span<const std::uint8_t> frame, std::optional<std::int64_t> timeMs);
    // Between these, the frames taken reach the thread together, for a burst
    // that arrived in one piece: one lock for all of them.
    void beginBatch() { m_batching = true; }
    void endBatch();
    // After the recording is closed: writes what waits, reading back from the
    // recording what the queue let go, until everything is archived or the
    // deadline has passed (a write under way is finished first), then ends
    // the thread. True when every frame taken is in the archive.
    bool finish(Deadline deadline);

    LiveArchiveStatus status() const;
    const ArchiveLocation& location() const { return m_location; }

private:
    // A queued frame; its bytes are in m_queueBytes.
    struct Frame {
        std::optional<std::int64_t> timeMs;
        std::size_t offset;
        std::size_t size;
    };
    // Frames [from, to) among those taken, let go by the queue.
    struct Gap {
        std::int64_t from;
        std::int64_t to;
    };

    // Queues what was taken since the last hand-over (the session's thread).
    void handOver();
    void run();
    bool openArchive();
    // Moves what the session queued to the writer.
    void takeQueued();
    // Reads back from the recording what the queue let go, while the writer
    // has room for it. True when no gap is left.
    bool refill();
    // The one place where a live frame goes into the archive.
    void archiveFrame(std::span<const std::uint8_t> frame, std::optional<std::int64_t> timeMs);
    bool commit();
    // Within the writer's commit: queues what it archives for every server.
    bool queueForSharing(std::span<const std::int64_t> frameIds, std::string& error);
    void setPhase(LiveArchiveStatus::Phase phase, std::string error = {});
    bool everythingArchived();

    const ArchiveLocation m_location;
    const std::string m_station;
    const std::string m_recordingPath;
    const ArchiveSettings m_newSettings;
    std::size_t m_queueBound = DefaultQueueBound;
    std::chrono::milliseconds m_secondLength{1000};
    std::vector<std::string> m_sidsServers;

    // The session's thread only: taken, not handed over yet.
    std::vector<Frame> m_taken;
    std::vector<std::uint8_t> m_takenBytes;
    bool m_batching = false;

    // Shared with the session's thread.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // One buffer for every queued frame's bytes: a burst of thousands costs
    // the receiving thread no allocation per frame.
    std::vector<Frame> m_queue;
    std::vector<std::uint8_t> m_queueBytes;
    std::deque<Gap> m_gaps;
    // Frames the writer holds, not committed yet.
    std::size_t m_writerFrames = 0;
    LiveArchiveStatus m_status;
    bool m_finishing = false;
    Deadline m_deadline = Deadline::max();

    // The feed's thread only.
    std::unique_ptr<Archive> m_archive;
    std::unique_ptr<ArchiveWriter> m_writer;
    std::unique_ptr<RecordingFollower> m_follower;
    std::unique_ptr<SidsOutbox> m_outbox;
    // What the writer holds uncommitted, for the outbox; kept like the
    // writer's own queue until a commit succeeds.
    std::vector<Frame> m_sharing;
    std::vector<std::uint8_t> m_sharingBytes;
    // The queue taken over from the session, and its bytes.
    std::vector<Frame> m_taking;
    std::vector<std::uint8_t> m_takingBytes;
    std::thread m_thread;
};

} // namespace vantorel::archive
