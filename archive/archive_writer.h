// SPDX-License-Identifier: GPL-3.0-or-later
// Writes frames into an archive: each decoded with the core's decoder, merged
// with the transmissions already archived, and summed up into the rollups and
// passes as it goes.
//
// One writer serves one source: a log file being imported, a live session; a
// server's serves one per station (below). Frames are handed over one at a time with append(), each
// with its bytes as received (KISS command byte first) and its reception time in milliseconds, or
// none for a frame before the first timestamp of its log; commit() makes them part of the archive.
// Two ways to write:
//
//   Batch  an import: everything appended until commit() is one transaction,
//          so an import interrupted anywhere leaves nothing of its file. The
//          frames go to the database in chunks as they come (a file of any
//          size takes bounded memory); a failure loses the whole batch.
//   Live   a live session: append() only queues, and each commit() writes
//          what was queued since the last successful commit in a transaction
//          of its own. The session calls it at least once a second. When it
//          fails (the server restarts, the network drops) the frames stay
//          queued, in order, and the next commit() reconnects and writes them
//          with whatever came since; queuedFrames() tells how many wait, so a
//          session can bound them.
//
// What is one transmission (the settings are the archive's, schema.h): a
// frame whose bytes after the KISS command byte equal those of an archived
// frame heard by another station within the dedup window is that frame, heard
// once more (a reception is added); one heard by the same station within the
// same-reception time, from another source, is that very reception (a
// recording imported after its live session: nothing is added). Anything else
// is a new transmission. Within one source every frame is a reception of its
// own, so two equal frames of one log stay two.
//
// Dedup costs no index probe per frame: the frames archived around each chunk's
// times are read with one range query on the time key (for a log of new
// passes, no more than the chunk before left there), and matched in memory. A frame keeps the time
// of the reception that first archived it, so a later reception never moves it between rollup
// blocks or passes.
//
// A server takes the frames of many stations through one Live writer:
// selectStation() names the station of the frames appended after it, each
// station with a source of its own for the writer's life, and every commit is
// one transaction for all of them, so a frame heard by several stations in one
// commit is one frame with a reception each. Such a writer keeps the archived
// frames it read or wrote between commits instead of reading the window again
// for every commit; every commit of any writer counts itself in the archive,
// so a writer that finds the count moved by another (an import, a live
// session) reads the window afresh. It forgets the frames older than two
// windows before its newest when it keeps more than KeptFrames, and all it
// keeps when a commit fails. Submissions are the one source
// whose equal frames may be one reception: one sent again (a sender that lost
// our answer), or the same bytes from the same station within the
// same-reception time, are that reception.
//
// Writers of one archive take turns: each write transaction holds the
// archive's write lock (database.h). A commit may thus wait while another
// program imports a large file; a live session commits away from the thread
// that receives.
#pragma once

#include "archive.h"
#include "block_draft.h"
#include "core/station_position.h"
#include "frame_decoder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantorel::archive {

// Stored in source.kind; never renumber.
enum class SourceKind : std::uint8_t { File = 1, LiveSession = 2, Submission = 3 };

struct SourceDescription {
    SourceKind kind = SourceKind::File;
    // A file's path, a TNC's address, a submitting client: bytes as given.
    std::string name;
    // The receiving station's callsign as given; empty when none was named.
    std::string station;
    // A file's size and SHA-256 (32 bytes); -1 and empty for other sources.
    std::int64_t size = -1;
    std::string sha256;
};

// What the frames appended so far came to (committed or not).
struct WriteCounts {
    std::int64_t frames = 0;
    // New transmissions.
    std::int64_t newFrames = 0;
    // Transmissions archived before, now heard by this station too.
    std::int64_t addedReceptions = 0;
    // The same reception was archived before.
    std::int64_t alreadyArchived = 0;
    // Archived without a time: before the first timestamp of the log.
    std::int64_t untimed = 0;
    // New records per kind (EPS, Radio, Status), among the new transmissions.
    std::array<std::int64_t, 3> newRecords{};
};

class ArchiveWriter final {
public:
    enum class Mode { Batch, Live };

    // A batch writes its frames out once this many, or this many bytes of
    // them, are waiting.
    static constexpr std::size_t ChunkFrames = 32768;
    static constexpr std::size_t ChunkBytes = std::size_t{64} << 20;
    // A server's writer forgets the older of the frames it keeps once it
    // keeps more than this (or than twice what was left the last time).
    static constexpr std::size_t KeptFrames = 200000;

    ArchiveWriter(Archive& archive, SourceDescription source, Mode mode);
    // An uncommitted batch is abandoned.
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;
    ArchiveWriter(ArchiveWriter&&) = delete;
    ArchiveWriter& operator=(ArchiveWriter&&) = delete;

    // frame: its bytes after unescaping, KISS command byte first, as the
    // reader took it (a frame that came without one, a submission's, takes
    // the data command 0). timeMs: its time, none when it has none. False
    // only in a batch whose chunk could not be written (errorString()); the
    // batch is lost then and takes nothing more.
    bool append(std::span<const std::uint8_t> frame, std::optional<std::int64_t> timeMs);
    // Writes what is pending and commits it. False with errorString() on a
    // failure: a batch is rolled back; a live session keeps its frames queued.
    bool commit();
    // Rolls back a batch, or drops a live session's queue.
    void abandon();

    // Where the station stands, when the source says (a submission does):
    // kept as the station's latitude and longitude with the next commit.
    void setStationPosition(const core::StationPosition& position);
    // Live mode only: the frames appended from now on are heard by this
    // station, through a source of this name (otherwise as the writer's own).
    void selectStation(const std::string& callsign, const std::string& sourceName);
    // Runs inside each commit's transaction, after the frames are written and
    // before the transaction ends: whatever must never be in the archive
    // without the frames (or the frames without it) goes in here. frameIds:
    // the archive's frame of each frame appended since the last commit, in
    // the order appended (a frame heard before is the one it joined). False
    // (with error) rolls the commit back.
    using InTransaction =
        std::function<bool(std::span<const std::int64_t> frameIds, std::string& error)>;
    void setInTransaction(InTransaction work) { m_inTransactionWork = std::move(work); }

    std::size_t queuedFrames() const { return m_pending.size(); }
    const WriteCounts& counts() const { return m_counts; }
    const std::string& errorString() const { return m_errorString; }

    // Whether a file with this SHA-256 was imported as a whole for this
    // station before; for the caller that wants to skip reading it again.
    // Counts the frames it held in frames. False with errorString() when the
    // archive cannot be asked.
    static bool findImportedFile(Archive& archive, const std::string& sha256,
                                 const std::string& station, bool& found, std::int64_t& frames,
                                 std::string& error);

private:
    InTransaction m_inTransactionWork;
    // Of the transaction's frames, by their place in m_pending.
    std::vector<std::int64_t> m_frameIds;
    struct Pending {
        std::size_t station;
        std::int64_t time;
        bool timed;
        FrameKind kind;
        std::size_t bytesOffset;
        std::size_t bytesSize;
        // Where its record's values (every channel, by number) begin in m_values.
        std::size_t valuesOffset;
    };
    struct Candidate;
    class Matcher;
    struct AddedReception {
        std::int64_t frameId;
        std::int64_t time;
        std::size_t station;
    };
    // A receiving station and its source, as far as this writer knows them.
    struct StationState {
        std::string callsign;
        std::string sourceName;
        std::optional<core::StationPosition> position;
        // Written in the open transaction, and committed.
        bool positionInTransaction = false;
        bool positionCommitted = false;
        bool prepared = false;
        std::int64_t stationId = 0;
        std::int64_t sourceId = 0;
        bool sourceCommitted = false;
        // This station's share of the open transaction.
        BlockDrafts drafts;
        WriteCounts counts;
    };

    // Opens the transaction (and for a writer of one station finds its ids).
    bool begin();
    // Finds or makes the station's and its source's rows in the transaction.
    bool prepareStation(StationState& station);
    // A server's writer: whether what it keeps is still the archive's state.
    bool checkKeptMatcher();
    void resetTransaction();
    bool writeChunk();
    // order: indices into m_pending in the order to write; ids by index, 0
    // for a frame that is not new.
    bool insertFrames(const std::vector<std::size_t>& order, const std::vector<std::int64_t>& ids);
    bool insertReceptions(const std::vector<AddedReception>& receptions);
    bool finishTransaction();
    bool fail(std::string text);
    void clearPending();
    std::span<const std::uint8_t> bytesOf(const Pending& frame) const;

    Archive& m_archive;
    Database& m_db;
    SourceDescription m_source;
    Mode m_mode;
    FrameDecoder m_decoder;

    std::vector<Pending> m_pending;
    std::vector<std::uint8_t> m_bytes;
    std::vector<double> m_values;

    // The first is the source's own station.
    std::vector<StationState> m_stations;
    std::size_t m_current = 0;
    // A server's writer keeps its matcher between commits; m_writesSeen is
    // the archive's count of commits that it reflects.
    bool m_servesStations = false;
    std::unique_ptr<Matcher> m_kept;
    std::int64_t m_writesSeen = -1;
    std::size_t m_keptLimit = KeptFrames;
    std::int64_t m_writesAfterCommit = -1;

    // Within the open transaction.
    bool m_inTransaction = false;
    WriteCounts m_transactionCounts;

    WriteCounts m_counts;
    bool m_failed = false;
    std::string m_errorString;
};

} // namespace vantorel::archive
