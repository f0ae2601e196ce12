// SPDX-License-Identifier: GPL-3.0-or-later
#include "live_archive_feed.h"

#include "archive.h"
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "log_frames.h"
#include "sids_outbox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vantorel::archive {
namespace {

using Clock = std::chrono::steady_clock;

// Twice a second: "at least once a second" holds even when a commit takes a
// while, and a reader of the archive sees a pass with half a second's delay.
constexpr double CommitsPerSecond = 2.0;
// The longest wait between two attempts on an archive that is away.
constexpr int LongestRetrySeconds = 8;
// How often the thread looks at the queue when nothing wakes it.
constexpr double ChecksPerSecond = 10.0;
constexpr std::size_t PieceSize = std::size_t{64} * 1024;
// The feed's thread runs at this nice value (Linux gives each thread its own).
constexpr int BackgroundNiceness = 10;

} // namespace

// The session's recording, read on from where it was left: its frames are
// numbered as the session numbered them when it took them.
class RecordingFollower final {
public:
    using Take = LogFrames::Take;

    explicit RecordingFollower(std::string path)
        : m_path(std::move(path))
        , m_frames([this](std::span<const std::uint8_t> frame, std::optional<std::int64_t> time) {
            const bool more = m_take(m_number, frame, time);
            ++m_number;
            return more;
        })
        , m_reader(m_store, m_frames) {
        m_store.setRetention(core::TelemetryStore::Retention::KeepNewest);
        m_store.resetCounts();
        m_reader.beginStream();
    }
    ~RecordingFollower() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    RecordingFollower(const RecordingFollower&) = delete;
    RecordingFollower& operator=(const RecordingFollower&) = delete;
    RecordingFollower(RecordingFollower&&) = delete;
    RecordingFollower& operator=(RecordingFollower&&) = delete;

    // The number of the next frame to be read.
    std::int64_t nextNumber() const { return m_number; }

    // Reads one more piece of the recording, handing each frame to take with
    // its number. Returns false at the end of what the file holds now (a
    // frame still being written waits in the reader for its end), or when it
    // cannot be read (errorString()).
    bool readPiece(const std::function<bool(std::int64_t, std::span<const std::uint8_t>,
                                            std::optional<std::int64_t>)>& take) {
        if (m_fd < 0) {
            m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
            if (m_fd < 0) {
                m_errorString = std::strerror(errno);
                return false;
            }
        }
        std::uint8_t buffer[PieceSize];
        ssize_t got = 0;
        do {
            got = ::read(m_fd, buffer, sizeof buffer);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            m_errorString = got < 0 ? std::strerror(errno) : std::string();
            return false;
        }
        m_take = take;
        m_reader.feed({buffer, static_cast<std::size_t>(got)});
        m_take = nullptr;
        return true;
    }

    const std::string& errorString() const { return m_errorString; }

private:
    std::string m_path;
    std::function<bool(std::int64_t, std::span<const std::uint8_t>, std::optional<std::int64_t>)>
        m_take;
    std::int64_t m_number = 0;
    LogFrames m_frames;
    core::TelemetryStore m_store;
    core::KissReader m_reader;
    std::string m_errorString;
    int m_fd = -1;
};

LiveArchiveFeed::LiveArchiveFeed(ArchiveLocation location, std::string station,
                                 std::string recordingPath, ArchiveSettings newSettings)
    : m_location(std::move(location))
    , m_station(std::move(station))
    , m_recordingPath(std::move(recordingPath))
    , m_newSettings(newSettings) {
}

LiveArchiveFeed::~LiveArchiveFeed() {
    finish(Clock::now());
}

void LiveArchiveFeed::start() {
    if (!m_thread.joinable()) {
        m_thread = std::thread(&LiveArchiveFeed::run, this);
    }
}

void LiveArchiveFeed::take(std::span<const std::uint8_t> frame,
                           std::optional<std::int64_t> timeMs) {
    if (!isArchivedFrame(frame)) {
        return;
    }
    m_taken.push_back({timeMs, m_takenBytes.size(), frame.size()});
    m_takenBytes.insert(m_takenBytes.end(), frame.begin(), frame.end());
    if (!m_batching) {
        handOver();
    }
}

void LiveArchiveFeed::endBatch() {
    m_batching = false;
    handOver();
}

void LiveArchiveFeed::handOver() {
    if (m_taken.empty()) {
        return;
    }
    // The thread is not woken: it looks at the queue ten times a second, and
    // a wake per frame would cost a burst a system call per frame.
    {
        const std::lock_guard lock(m_mutex);
        for (const Frame& frame : m_taken) {
            const std::int64_t number = m_status.taken++;
            if (m_queue.size() + m_writerFrames < m_queueBound) {
                m_queue.push_back({frame.timeMs, m_queueBytes.size(), frame.size});
                const auto bytes = m_takenBytes.begin() + static_cast<std::ptrdiff_t>(frame.offset);
                m_queueBytes.insert(m_queueBytes.end(), bytes,
                                    bytes + static_cast<std::ptrdiff_t>(frame.size));
            } else {
                ++m_status.inRecordingOnly;
                if (!m_gaps.empty() && m_gaps.back().to == number) {
                    ++m_gaps.back().to;
                } else {
                    m_gaps.push_back({number, number + 1});
                }
            }
        }
    }
    m_taken.clear();
    m_takenBytes.clear();
}

bool LiveArchiveFeed::finish(Deadline deadline) {
    handOver();
    {
        const std::lock_guard lock(m_mutex);
        if (!m_finishing) {
            m_finishing = true;
            m_deadline = deadline;
        }
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    const std::lock_guard lock(m_mutex);
    m_status.phase = LiveArchiveStatus::Phase::Finished;
    return m_status.waiting() == 0;
}

LiveArchiveStatus LiveArchiveFeed::status() const {
    const std::lock_guard lock(m_mutex);
    return m_status;
}

void LiveArchiveFeed::setPhase(LiveArchiveStatus::Phase phase, std::string error) {
    const std::lock_guard lock(m_mutex);
    m_status.phase = phase;
    m_status.error = std::move(error);
}

bool LiveArchiveFeed::everythingArchived() {
    const std::lock_guard lock(m_mutex);
    return m_status.waiting() == 0;
}

void LiveArchiveFeed::run() {
    // The archive is the second copy: when reception and the archive want the
    // same core (a burst on a small machine), reception goes first.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), BackgroundNiceness);
    const auto second = std::chrono::duration_cast<Clock::duration>(m_secondLength);
    const auto commitInterval =
        std::chrono::duration_cast<Clock::duration>(second / CommitsPerSecond);
    const auto checkInterval =
        std::chrono::duration_cast<Clock::duration>(second / ChecksPerSecond);
    Clock::time_point nextAttempt = Clock::now();
    Clock::time_point nextCommit = Clock::now() + commitInterval;
    int retrySeconds = 1;

    // finish() wakes the thread once; after that it goes on at its pace.
    bool finishing = false;
    for (;;) {
        Deadline deadline;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, checkInterval,
                            [this, finishing] { return m_finishing && !finishing; });
            finishing = m_finishing;
            deadline = m_deadline;
        }
        const Clock::time_point now = Clock::now();
        if (finishing && (now >= deadline || everythingArchived())) {
            return;
        }
        if (now < nextAttempt) {
            continue;
        }
        if (m_archive == nullptr && !openArchive()) {
            nextAttempt = now + retrySeconds * second;
            retrySeconds = std::min(retrySeconds * 2, LongestRetrySeconds);
            continue;
        }
        takeQueued();
        const bool writing = status().phase == LiveArchiveStatus::Phase::Writing;
        // What only the recording holds is read back once the archive takes
        // writes again, a queue's worth at a time.
        const bool gapsLeft = writing && !refill();
        if (m_writer->queuedFrames() == 0) {
            continue;
        }
        const bool due = !writing || finishing || gapsLeft || now >= nextCommit ||
                         m_writer->queuedFrames() * 2 >= m_queueBound;
        if (!due) {
            continue;
        }
        if (commit()) {
            retrySeconds = 1;
            nextCommit = Clock::now() + commitInterval;
        } else {
            nextAttempt = Clock::now() + retrySeconds * second;
            retrySeconds = std::min(retrySeconds * 2, LongestRetrySeconds);
        }
    }
}

bool LiveArchiveFeed::openArchive() {
    std::string error;
    m_archive = Archive::open(m_location, Archive::Access::Create, error, m_newSettings);
    if (m_archive == nullptr) {
        setPhase(LiveArchiveStatus::Phase::Unreachable, error);
        return false;
    }
    m_writer = std::make_unique<ArchiveWriter>(
        *m_archive, SourceDescription{SourceKind::LiveSession, m_recordingPath, m_station, -1, {}},
        ArchiveWriter::Mode::Live);
    if (!m_sidsServers.empty()) {
        m_outbox = std::make_unique<SidsOutbox>(*m_archive);
        m_writer->setInTransaction(
            [this](std::span<const std::int64_t> frameIds, std::string& why) {
                return queueForSharing(frameIds, why);
            });
    }
    setPhase(LiveArchiveStatus::Phase::Writing);
    return true;
}

void LiveArchiveFeed::takeQueued() {
    {
        const std::lock_guard lock(m_mutex);
        m_taking.swap(m_queue);
        m_takingBytes.swap(m_queueBytes);
        m_writerFrames += m_taking.size();
    }
    for (const Frame& frame : m_taking) {
        archiveFrame({m_takingBytes.data() + frame.offset, frame.size}, frame.timeMs);
    }
    // Kept with their capacity: they are the queue's buffers next time.
    m_taking.clear();
    m_takingBytes.clear();
}

void LiveArchiveFeed::archiveFrame(std::span<const std::uint8_t> frame,
                                   std::optional<std::int64_t> timeMs) {
    // A live writer only queues here; the commit writes. Whatever else keeps
    // a record of every live frame (an outbox of frames to share) takes it
    // here too, so that it sees exactly the frames the archive gets.
    m_writer->append(frame, timeMs);
    if (m_outbox != nullptr) {
        m_sharing.push_back({timeMs, m_sharingBytes.size(), frame.size()});
        m_sharingBytes.insert(m_sharingBytes.end(), frame.begin(), frame.end());
    }
}

bool LiveArchiveFeed::queueForSharing(std::span<const std::int64_t> frameIds, std::string& error) {
    // The writer's frames are the ones appended here, in the same order.
    const bool known = frameIds.size() == m_sharing.size();
    for (std::size_t i = 0; i < m_sharing.size(); ++i) {
        const Frame& frame = m_sharing[i];
        const std::optional<std::int64_t> frameId =
            known ? std::optional<std::int64_t>(frameIds[i]) : std::nullopt;
        // A live frame always has its time; the clock's stands in should one
        // come without, as a submission needs one.
        const std::int64_t timeMs =
            frame.timeMs.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
        for (const std::string& server : m_sidsServers) {
            if (!m_outbox->queueInTransaction(server, m_station, timeMs,
                                              {m_sharingBytes.data() + frame.offset, frame.size},
                                              frameId)) {
                error = m_outbox->errorString();
                return false;
            }
        }
    }
    return true;
}

bool LiveArchiveFeed::refill() {
    for (;;) {
        std::vector<Gap> gaps;
        {
            const std::lock_guard lock(m_mutex);
            if (m_gaps.empty()) {
                return true;
            }
            if (m_writerFrames >= m_queueBound) {
                return false;
            }
            gaps.assign(m_gaps.begin(), m_gaps.end());
        }
        if (m_follower == nullptr) {
            m_follower = std::make_unique<RecordingFollower>(m_recordingPath);
        }
        // Frames come in the order of their numbers, and so do the gaps.
        std::size_t gap = 0;
        std::size_t added = 0;
        const auto inGap = [&](std::int64_t number) {
            while (gap < gaps.size() && gaps[gap].to <= number) {
                ++gap;
            }
            if (gap < gaps.size()) {
                return number >= gaps[gap].from;
            }
            // Gaps may have grown, or come, since they were looked at.
            const std::lock_guard lock(m_mutex);
            for (auto it = m_gaps.rbegin(); it != m_gaps.rend() && it->to > number; ++it) {
                if (number >= it->from) {
                    return true;
                }
            }
            return false;
        };
        const bool read =
            m_follower->readPiece([&](std::int64_t number, std::span<const std::uint8_t> frame,
                                      std::optional<std::int64_t> timeMs) {
                if (inGap(number)) {
                    archiveFrame(frame, timeMs);
                    ++added;
                }
                return true;
            });
        {
            const std::lock_guard lock(m_mutex);
            m_writerFrames += added;
            m_status.inRecordingOnly -= static_cast<std::int64_t>(added);
            const std::int64_t readUpTo = m_follower->nextNumber();
            while (!m_gaps.empty() && m_gaps.front().from < readUpTo) {
                m_gaps.front().from = readUpTo;
                if (m_gaps.front().from >= m_gaps.front().to) {
                    m_gaps.pop_front();
                } else {
                    break;
                }
            }
        }
        if (!read) {
            return false;
        }
    }
}

bool LiveArchiveFeed::commit() {
    const std::int64_t before = m_writer->counts().frames;
    if (!m_writer->commit()) {
        setPhase(LiveArchiveStatus::Phase::Unreachable, m_writer->errorString());
        return false;
    }
    const std::int64_t committed = m_writer->counts().frames - before;
    m_sharing.clear();
    m_sharingBytes.clear();
    const std::lock_guard lock(m_mutex);
    m_writerFrames = m_writer->queuedFrames();
    m_status.archived += committed;
    m_status.phase = LiveArchiveStatus::Phase::Writing;
    m_status.error.clear();
    return true;
}

} // namespace vantorel::archive
