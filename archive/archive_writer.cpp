// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_writer.h"

#include "frame_key.h"
#include "pass_writer.h"
#include "rollup_levels.h"
#include "rollup_writer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <iterator>
#include <map>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace vantorel::archive {
namespace {

constexpr std::string_view StationIdSql = "SELECT id FROM station WHERE callsign = ?";
// RETURNING lets the fetch give the new id in the same round trip as the insert.
constexpr std::string_view InsertStationSql =
    "INSERT INTO station (callsign) VALUES (?) RETURNING id";
// Overwrites whatever position the station had before; prepareStation runs it only for a position
// not yet committed.
constexpr std::string_view StationPositionSql =
    "UPDATE station SET latitude = ?, longitude = ? WHERE id = ?";
// archived_at is milliseconds since the epoch, from nowMs. A NULL size or sha256 marks a source
// that has none.
constexpr std::string_view InsertSourceSql =
    "INSERT INTO source (kind, name, size, sha256, station_id, archived_at)"
    " VALUES (?, ?, ?, ?, ?, ?) RETURNING id";
// The counts of many sources in one statement: a server's commit touches one
// source per station, and a statement each would be a round trip each on
// PostgreSQL. The rows come in sets of 1, 2, 4 … UpdateSourceRows so that few
// statement texts are ever prepared; rows that fill a set name source 0,
// which no source has.
constexpr std::size_t UpdateSourceRows = 64;
// column1 to column4 are the names that both engines give the columns of a VALUES list. The counts
// are added to the ones already stored, so each commit adds only its own.
std::string updateSourcesSql(std::size_t rows) {
    return "UPDATE source SET frames = frames + v.column2, new_frames = new_frames + v.column3,"
           " untimed_frames = untimed_frames + v.column4 FROM (VALUES " +
           placeholderRows(rows, 4) + ") AS v WHERE source.id = v.column1";
}
// An empty table gives 0. writeChunk then takes the smaller of this and 0, minus 1, so the first
// untimed id is -1.
constexpr std::string_view LowestIdSql = "SELECT coalesce(min(id), 0) FROM frame";
// Bounded by FrameKey ids rather than by the time column, so that Matcher::load can read whole
// time ranges by id.
constexpr std::string_view NearbyFramesSql =
    "SELECT id, station_id, source_id, bytes FROM frame WHERE id >= ? AND id < ?";
// The receptions of the same id range, attached to the candidates that load has just read.
constexpr std::string_view NearbyReceptionsSql =
    "SELECT frame_id, station_id, source_id, time FROM reception"
    " WHERE frame_id >= ? AND frame_id < ?";
// Every commit of a writer counts itself here, so that a writer that keeps
// what it read of the archive learns whether another wrote since.
constexpr std::string_view CountWriteSql =
    "INSERT INTO archive_setting (name, value) VALUES ('frame_writes', 1)"
    " ON CONFLICT (name) DO UPDATE SET value = archive_setting.value + 1 RETURNING value";
// coalesce gives 0 before any write has been counted. A fresh writer's m_writesSeen of -1
// therefore never equals it.
constexpr std::string_view WritesSql =
    "SELECT coalesce(max(value), 0) FROM archive_setting WHERE name = 'frame_writes'";
// A file counts as imported when a File source with the same hash was already archived for the
// same station callsign.
constexpr std::string_view ImportedFileSql =
    "SELECT s.frames FROM source AS s JOIN station AS t ON t.id = s.station_id"
    " WHERE s.sha256 = ? AND s.kind = ? AND t.callsign = ?";

// clang-format off
constexpr std::array<BulkColumn, 6 + core::ChannelCount> FrameColumns{{
    {"id", ColumnType::BigInt}, {"time", ColumnType::BigInt}, {"kind", ColumnType::SmallInt},
    {"station_id", ColumnType::Integer}, {"source_id", ColumnType::Integer},
    {"bytes", ColumnType::Bytes},
    {"c0", ColumnType::Double}, {"c1", ColumnType::Double}, {"c2", ColumnType::Double},
    {"c3", ColumnType::Double}, {"c4", ColumnType::Double}, {"c5", ColumnType::Double},
    {"c6", ColumnType::Double}, {"c7", ColumnType::Double}, {"c8", ColumnType::Double},
    {"c9", ColumnType::Double}, {"c10", ColumnType::Double}, {"c11", ColumnType::Double},
    {"c12", ColumnType::Double}, {"c13", ColumnType::Double}, {"c14", ColumnType::Double},
    {"c15", ColumnType::Double}, {"c16", ColumnType::Double}, {"c17", ColumnType::Double},
    {"c18", ColumnType::Double}, {"c19", ColumnType::Double}, {"c20", ColumnType::Double},
    {"c21", ColumnType::Double}, {"c22", ColumnType::Double}, {"c23", ColumnType::Double},
    {"c24", ColumnType::Double}, {"c25", ColumnType::Double}, {"c26", ColumnType::Double},
    {"c27", ColumnType::Double}, {"c28", ColumnType::Double}, {"c29", ColumnType::Double},
    {"c30", ColumnType::Double}, {"c31", ColumnType::Double},
}};
// clang-format on
constexpr std::array<BulkColumn, 4> ReceptionColumns{{
    {"frame_id", ColumnType::BigInt},
    {"station_id", ColumnType::Integer},
    {"source_id", ColumnType::Integer},
    {"time", ColumnType::BigInt},
}};

// Milliseconds since the epoch, the unit of frame times, used for archived_at.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// An empty frame gives an empty payload rather than reading past the end.
std::string_view payloadOf(std::span<const std::uint8_t> frame) {
    // Past the KISS command byte: the same transmission may come in on
    // another TNC port.
    return frame.empty() ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(frame.data()) + 1,
                                            frame.size() - 1);
}

// The absolute difference of two times, used against sameReceptionMs and dedupWindowMs.
std::int64_t distance(std::int64_t a, std::int64_t b) {
    return a > b ? a - b : b - a;
}

} // namespace

// An archived frame that a new one may turn out to be, with every reception it has.
struct ArchiveWriter::Candidate {
    // One station's hearing of the frame, together with the source that brought it.
    struct Reception {
        std::int64_t station;
        std::int64_t source;
        std::int64_t time;
        // Matched to a frame of this write already.
        bool claimed;
    };
    // The frame's key. It is negative for untimed frames, which never become candidates.
    std::int64_t id;
    std::int64_t time;
    // The source that archived it first: a source's own frames are never merged.
    std::int64_t source;
    // Kept as a copy, so that a candidate outlives the chunk's byte buffer.
    std::string payload;
    std::vector<Reception> receptions;
};

// The archived frames around one chunk's times: their ids, and those of other
// sources as candidates for dedup, found by the hash of their payload.
class ArchiveWriter::Matcher {
public:
    // kept: it lives on between commits (a server's); it then matches a frame
    // only with frames within the dedup window of it, as a fresh one would.
    // retries: the sources are submissions, whose receptions by one station
    // within the same-reception time are one, even from one source (a
    // submission sent again, or twice by two of a station's decoders).
    Matcher(Database& db, const ArchiveSettings& settings, bool kept, bool retries)
        : m_db(db)
        , m_settings(settings)
        , m_kept(kept)
        , m_retries(retries) {}

    // commit compares this with m_keptLimit to decide whether to trim a kept matcher.
    std::size_t size() const { return m_candidates.size(); }

    // Makes sure the archived frames with times in [from, to) are known.
    bool cover(std::int64_t from, std::int64_t to) {
        // The parts of [from, to) not read yet, read and noted.
        std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
        // Walks the sorted, disjoint ranges and gathers the holes of [from, to). With {[0,10),
        // [20,30)} covered, cover(5, 25) loads only [10, 20).
        std::int64_t at = from;
        for (const auto& [start, end] : m_covered) {
            if (end <= at) {
                continue;
            }
            if (start >= to) {
                break;
            }
            if (start > at) {
                gaps.emplace_back(at, start);
            }
            at = std::max(at, end);
        }
        if (at < to) {
            gaps.emplace_back(at, to);
        }
        for (const auto& [start, end] : gaps) {
            if (!load(start, end)) {
                return false;
            }
        }
        // Ranges sorted by start are folded left to right. A start equal to the previous end also
        // merges, so [0,10) and [10,20) become [0,20).
        m_covered.emplace(from, to);
        // Merge what now touches or overlaps.
        std::map<std::int64_t, std::int64_t> merged;
        for (const auto& [start, end] : m_covered) {
            if (!merged.empty() && start <= std::prev(merged.end())->second) {
                auto& last = std::prev(merged.end())->second;
                last = std::max(last, end);
            } else {
                merged.emplace(start, end);
            }
        }
        m_covered.swap(merged);
        return true;
    }

    // A frame this write archives: later frames of other stations may be it.
    void addNew(std::int64_t id, std::int64_t timeMs, std::string_view payload,
                std::int64_t station, std::int64_t source) {
        // Its own reception is marked claimed, so a later frame from another source of the same
        // station is not taken as Same with it.
        Candidate candidate{id, timeMs, source, std::string(payload), {}};
        candidate.receptions.push_back({station, source, timeMs, true});
        // Hash collisions are allowed; match compares the stored payload before trusting an entry.
        m_byPayload.emplace(std::hash<std::string_view>{}(payload), m_candidates.size());
        m_byId.emplace(id, m_candidates.size());
        m_candidates.push_back(std::move(candidate));
    }

    // Forgets the frames before cut, and that it read any time before it.
    void forgetBefore(std::int64_t cut) {
        // Erasing shifts the indexes of the candidates that remain, so both lookups are rebuilt
        // from scratch.
        std::erase_if(m_candidates,
                      [&](const Candidate& candidate) { return candidate.time < cut; });
        m_byPayload.clear();
        m_byId.clear();
        for (std::size_t i = 0; i < m_candidates.size(); ++i) {
            m_byPayload.emplace(std::hash<std::string_view>{}(m_candidates[i].payload), i);
            m_byId.emplace(m_candidates[i].id, i);
        }
        // Ranges are clipped at cut: [100,300) with cut 200 becomes [200,300), and a range ending
        // at or before cut is dropped.
        std::map<std::int64_t, std::int64_t> covered;
        for (const auto& [start, end] : m_covered) {
            if (end > cut) {
                covered.emplace(std::max(start, cut), end);
            }
        }
        m_covered.swap(covered);
        // A later frame before cut is no longer covered, so it is read again; load's noteId then
        // restores its sequence.
        std::erase_if(m_nextSequence, [&](const auto& slot) { return slot.first < cut; });
        m_lastSlot = -1;
    }

private:
    // Reads the archived frames with times in [from, to).
    bool load(std::int64_t from, std::int64_t to) {
        const std::int64_t firstId = FrameKey::firstAt(from);
        const std::int64_t endId = FrameKey::firstAt(to);
        Statement* frames = m_db.statement(NearbyFramesSql);
        if (frames == nullptr) {
            return false;
        }
        frames->bindInteger(1, firstId);
        frames->bindInteger(2, endId);
        const std::size_t firstNew = m_candidates.size();
        while (frames->fetch()) {
            const std::int64_t id = frames->integer(0);
            // Noting every archived id keeps allocate from handing out an id that is already
            // taken.
            noteId(id);
            const std::int64_t source = frames->integer(2);
            const std::string_view payload = payloadOf(frames->bytes(3));
            // An archived candidate's time comes from its id, and its first reception is
            // unclaimed, so a frame of this write may be matched to it.
            Candidate candidate{id, FrameKey::timeOf(id), source, std::string(payload), {}};
            candidate.receptions.push_back(
                {frames->integer(1), source, FrameKey::timeOf(id), false});
            m_byPayload.emplace(std::hash<std::string_view>{}(payload), m_candidates.size());
            m_byId.emplace(id, m_candidates.size());
            m_candidates.push_back(std::move(candidate));
        }
        if (frames->failed()) {
            return false;
        }
        // When the range held no frames, the receptions query is skipped altogether.
        if (m_candidates.size() == firstNew) {
            return true;
        }
        Statement* receptions = m_db.statement(NearbyReceptionsSql);
        if (receptions == nullptr) {
            return false;
        }
        receptions->bindInteger(1, firstId);
        receptions->bindInteger(2, endId);
        while (receptions->fetch()) {
            const auto found = m_byId.find(receptions->integer(0));
            if (found != m_byId.end()) {
                m_candidates[found->second].receptions.push_back({receptions->integer(1),
                                                                  receptions->integer(2),
                                                                  receptions->integer(3), false});
            }
        }
        return !receptions->failed();
    }

public:
    // The next free id at timeMs.
    std::int64_t allocate(std::int64_t timeMs) {
        // The last time's sequence is cached, so a run of frames at one time skips the map lookup.
        // If archived sequence 0 was noted at t=1000, three new frames get sequences 1, 2 and 3.
        if (timeMs != m_lastSlot) {
            m_lastSlot = timeMs;
            const auto found = m_nextSequence.find(timeMs);
            m_lastNext = found == m_nextSequence.end() ? 0 : found->second;
        }
        const std::int64_t id = FrameKey::of(timeMs, m_lastNext++);
        // Stored back every time, so that returning to this time later continues after the last id
        // given.
        m_nextSequence[timeMs] = m_lastNext;
        return id;
    }

    // New: archive it as a frame. Join: it is one more reception of an archived frame. Same: this
    // reception is already archived and nothing is written.
    enum class Verdict { New, Join, Same };
    struct Match {
        Verdict verdict = Verdict::New;
        std::int64_t frameId = 0;
        std::int64_t frameTime = 0;
    };

    // What a frame of this write at timeMs with payload, heard by station
    // through source, is.
    Match match(std::string_view payload, std::int64_t timeMs, std::int64_t station,
                std::int64_t source) {
        if (m_candidates.empty()) {
            return {};
        }
        const auto [begin, end] = m_byPayload.equal_range(std::hash<std::string_view>{}(payload));
        if (begin == end) {
            return {};
        }
        // The very reception, archived before from another source.
        for (auto it = begin; it != end; ++it) {
            Candidate& candidate = m_candidates[it->second];
            if (candidate.payload != payload) {
                continue;
            }
            for (Candidate::Reception& reception : candidate.receptions) {
                if (reception.station != station) {
                    continue;
                }
                if (reception.source == source) {
                    if (m_retries &&
                        distance(reception.time, timeMs) <= m_settings.sameReceptionMs) {
                        return {Verdict::Same, candidate.id, candidate.time};
                    }
                    continue;
                }
                if (!reception.claimed &&
                    distance(reception.time, timeMs) <= m_settings.sameReceptionMs) {
                    reception.claimed = true;
                    return {Verdict::Same, candidate.id, candidate.time};
                }
            }
        }
        // The same transmission, heard by other stations only.
        Candidate* nearest = nullptr;
        for (auto it = begin; it != end; ++it) {
            Candidate& candidate = m_candidates[it->second];
            if (candidate.payload != payload || candidate.source == source ||
                (m_kept && distance(candidate.time, timeMs) > m_settings.dedupWindowMs)) {
                continue;
            }
            bool ours = false;
            std::int64_t closest = INT64_MAX;
            for (const Candidate::Reception& reception : candidate.receptions) {
                ours = ours || reception.station == station;
                closest = std::min(closest, distance(reception.time, timeMs));
            }
            if (ours || closest > m_settings.dedupWindowMs) {
                continue;
            }
            if (nearest == nullptr ||
                distance(candidate.time, timeMs) < distance(nearest->time, timeMs)) {
                nearest = &candidate;
            }
        }
        if (nearest == nullptr) {
            return {};
        }
        // The new reception is claimed, so a later frame of this station matches it as Same
        // instead of joining again.
        nearest->receptions.push_back({station, source, timeMs, true});
        return {Verdict::Join, nearest->id, nearest->time};
    }

private:
    void noteId(std::int64_t id) {
        // The next sequence at that time is kept at least one past the noted one, and the allocate
        // cache is dropped so it does not give a stale value.
        std::int64_t& next = m_nextSequence[FrameKey::timeOf(id)];
        next = std::max(next, FrameKey::sequenceOf(id) + 1);
        m_lastSlot = -1;
    }

    Database& m_db;
    const ArchiveSettings& m_settings;
    bool m_kept;
    bool m_retries;
    // Time ranges read so far, [start, end) by start, none touching another.
    std::map<std::int64_t, std::int64_t> m_covered;
    // Indexed by m_byPayload and m_byId, so any erase has to rebuild both.
    std::vector<Candidate> m_candidates;
    std::unordered_multimap<std::size_t, std::size_t> m_byPayload;
    std::unordered_map<std::int64_t, std::size_t> m_byId;
    // For each time, the next free sequence at that time.
    std::unordered_map<std::int64_t, std::int64_t> m_nextSequence;
    // -1 means no cached time, so allocate reads m_nextSequence again.
    std::int64_t m_lastSlot = -1;
    std::int64_t m_lastNext = 0;
};

ArchiveWriter::ArchiveWriter(Archive& archive, SourceDescription source, Mode mode)
    : m_archive(archive)
    , m_db(archive.database())
    , m_source(std::move(source))
    , m_mode(mode) {
    // The writer's own station is always at index 0 and is current until selectStation changes it.
    StationState own;
    own.callsign = m_source.station;
    own.sourceName = m_source.name;
    m_stations.push_back(std::move(own));
}

ArchiveWriter::~ArchiveWriter() {
    // A transaction still open is never committed by destruction.
    if (m_inTransaction) {
        m_db.rollback();
    }
}

void ArchiveWriter::setStationPosition(const core::StationPosition& position) {
    StationState& station = m_stations[m_current];
    // Only a changed position is marked to be written, into the current station's row.
    if (station.position != position) {
        station.position = position;
        station.positionCommitted = false;
    }
}

void ArchiveWriter::selectStation(const std::string& callsign, const std::string& sourceName) {
    // From the first call on, the writer works as a server. begin then prepares no station by
    // itself, and writeChunk uses the kept matcher.
    m_servesStations = true;
    for (std::size_t i = 0; i < m_stations.size(); ++i) {
        if (m_stations[i].callsign == callsign) {
            m_current = i;
            return;
        }
    }
    // The writer's own station takes the first that comes, when it had none.
    if (m_stations.size() == 1 && m_stations.front().callsign.empty() &&
        !m_stations.front().sourceCommitted && m_pending.empty()) {
        m_stations.front().callsign = callsign;
        m_stations.front().sourceName = sourceName;
        m_current = 0;
        return;
    }
    StationState station;
    station.callsign = callsign;
    station.sourceName = sourceName;
    m_stations.push_back(std::move(station));
    m_current = m_stations.size() - 1;
}

// Frames are stored as offsets into m_bytes rather than spans, because m_bytes reallocates as
// frames are appended.
std::span<const std::uint8_t> ArchiveWriter::bytesOf(const Pending& frame) const {
    return {m_bytes.data() + frame.bytesOffset, frame.bytesSize};
}

bool ArchiveWriter::append(std::span<const std::uint8_t> frame,
                           std::optional<std::int64_t> timeMs) {
    if (m_failed) {
        return false;
    }
    // An empty frame is skipped, but still reported as success.
    if (frame.empty()) {
        return true;
    }
    std::array<double, core::ChannelCount> values{};
    Pending pending{};
    pending.station = m_current;
    pending.kind = m_decoder.decode(frame, values);
    // A frame with no time, or with a time FrameKey cannot key, is archived as untimed.
    pending.timed = timeMs && FrameKey::isKeyableTime(*timeMs);
    pending.time = pending.timed ? *timeMs : 0;
    pending.bytesOffset = m_bytes.size();
    pending.bytesSize = frame.size();
    m_bytes.insert(m_bytes.end(), frame.begin(), frame.end());
    pending.valuesOffset = m_values.size();
    // Values are stored only for record kinds. valuesOffset is set either way, but it is read only
    // for those kinds.
    if (pending.kind != FrameKind::NoRecord) {
        m_values.insert(m_values.end(), values.begin(), values.end());
    }
    m_pending.push_back(pending);
    // Batch mode writes a chunk once ChunkFrames frames or ChunkBytes bytes are pending, inside
    // one transaction that spans the chunks. After a failure the writer stays failed, and every
    // later call returns false.
    if (m_mode == Mode::Batch &&
        (m_pending.size() >= ChunkFrames || m_bytes.size() >= ChunkBytes)) {
        if (!writeChunk()) {
            m_failed = true;
            m_db.rollback();
            m_inTransaction = false;
            resetTransaction();
            return false;
        }
        // The transaction stays open after the chunk; only the buffers are emptied.
        clearPending();
    }
    return true;
}

void ArchiveWriter::clearPending() {
    m_pending.clear();
    m_frameIds.clear();
    m_bytes.clear();
    m_values.clear();
}

// Stores the message and returns false, so callers can write return fail(...).
bool ArchiveWriter::fail(std::string text) {
    m_errorString = std::move(text);
    return false;
}

void ArchiveWriter::resetTransaction() {
    // After a rollback, station and source ids made in that transaction point at rows that no
    // longer exist, so they are cleared and made again.
    for (StationState& station : m_stations) {
        station.prepared = false;
        station.positionInTransaction = false;
        station.drafts.clear();
        station.counts = {};
        if (!station.sourceCommitted) {
            // Rows made in a transaction that did not commit are gone.
            station.stationId = 0;
            station.sourceId = 0;
        }
    }
    m_transactionCounts = {};
    // It may hold frames that were never committed.
    m_kept.reset();
    // -1 equals no write count, so the next checkKeptMatcher builds a new matcher.
    m_writesSeen = -1;
    m_writesAfterCommit = -1;
}

bool ArchiveWriter::begin() {
    // ensureConnected comes first, so a server whose connection dropped can write again.
    if (!m_db.ensureConnected() || !m_db.beginWrite()) {
        return fail(m_db.errorString());
    }
    m_inTransaction = true;
    m_transactionCounts = {};
    // A source of one station is archived even when it held no frame.
    return m_servesStations || prepareStation(m_stations.front());
}

bool ArchiveWriter::prepareStation(StationState& state) {
    // A station is prepared once per transaction, and its drafts and counts start empty there.
    if (state.prepared) {
        return true;
    }
    state.drafts.clear();
    state.counts = {};
    if (state.stationId == 0) {
        Statement* station = m_db.statement(StationIdSql);
        if (station == nullptr) {
            return fail(m_db.errorString());
        }
        station->bindBytes(1, state.callsign);
        if (station->fetch()) {
            state.stationId = station->integer(0);
            // run() finishes the statement after its one row.
            station->run();
        } else {
            if (station->failed()) {
                return fail(m_db.errorString());
            }
            Statement* insert = m_db.statement(InsertStationSql);
            if (insert == nullptr) {
                return fail(m_db.errorString());
            }
            insert->bindBytes(1, state.callsign);
            if (!insert->fetch()) {
                return fail(m_db.errorString());
            }
            state.stationId = insert->integer(0);
            if (!insert->run()) {
                return fail(m_db.errorString());
            }
        }
    }

    if (state.position && !state.positionCommitted) {
        Statement* position = m_db.statement(StationPositionSql);
        if (position == nullptr) {
            return fail(m_db.errorString());
        }
        position->bindDouble(1, state.position->latitude);
        position->bindDouble(2, state.position->longitude);
        position->bindInteger(3, state.stationId);
        if (!position->run()) {
            return fail(m_db.errorString());
        }
        state.positionInTransaction = true;
    }

    // Each station gets one source row for the writer, made in the first transaction and kept once
    // that commits. A negative size and an empty sha256 are stored as NULL.
    if (!state.sourceCommitted) {
        Statement* source = m_db.statement(InsertSourceSql);
        if (source == nullptr) {
            return fail(m_db.errorString());
        }
        source->bindInteger(1, static_cast<std::int64_t>(m_source.kind));
        source->bindBytes(2, state.sourceName);
        if (m_source.size >= 0) {
            source->bindInteger(3, m_source.size);
        } else {
            source->bindNull(3);
        }
        if (!m_source.sha256.empty()) {
            source->bindBytes(4, m_source.sha256);
        } else {
            source->bindNull(4);
        }
        source->bindInteger(5, state.stationId);
        source->bindInteger(6, nowMs());
        if (!source->fetch()) {
            return fail(m_db.errorString());
        }
        state.sourceId = source->integer(0);
        if (!source->run()) {
            return fail(m_db.errorString());
        }
    }
    state.prepared = true;
    return true;
}

bool ArchiveWriter::checkKeptMatcher() {
    // Compares the archive's write count with the one after our last commit. Any other write since
    // then, or a first use, drops the kept matcher, which would otherwise miss those frames.
    Statement* writes = m_db.statement(WritesSql);
    if (writes == nullptr || !writes->fetch()) {
        return fail(m_db.errorString());
    }
    const std::int64_t count = writes->integer(0);
    if (!writes->run()) {
        return fail(m_db.errorString());
    }
    if (count != m_writesSeen) {
        m_kept.reset();
    }
    if (!m_kept) {
        // It is kept across commits and made with retries for submissions.
        m_kept = std::make_unique<Matcher>(m_db, m_archive.settings(), true,
                                           m_source.kind == SourceKind::Submission);
    }
    return true;
}

bool ArchiveWriter::writeChunk() {
    if (!m_inTransaction && !begin()) {
        return false;
    }
    for (const Pending& frame : m_pending) {
        // Every station that has frames in the chunk has its rows before any frame refers to them.
        if (!prepareStation(m_stations[frame.station])) {
            return false;
        }
    }
    // Untimed frames first, in the order they came; then the others by time,
    // so ids grow as the rows go in.
    std::vector<std::size_t> order(m_pending.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Untimed frames sort before timed ones and keep their arrival order among themselves; timed
    // frames sort by time. Times 5, untimed, 3 give the order untimed, 3, 5.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Pending& x = m_pending[a];
        const Pending& y = m_pending[b];
        return x.timed != y.timed ? !x.timed : x.timed && x.time < y.time;
    });

    std::int64_t nextUntimedId = 0;
    // Untimed frames sort first, so checking the front is enough to know whether there are any.
    if (!m_pending.empty() && !m_pending[order.front()].timed) {
        Statement* lowest = m_db.statement(LowestIdSql);
        if (lowest == nullptr || !lowest->fetch()) {
            return fail(m_db.errorString());
        }
        // A lowest id of -7 gives -8, -9 and so on; a lowest id above zero gives -1.
        nextUntimedId = std::min<std::int64_t>(lowest->integer(0), 0) - 1;
        lowest->run();
    }

    // The archived frames near this chunk's times, read once per cluster of
    // times (a log is one cluster; scattered times are read piece by piece).
    std::optional<Matcher> fresh;
    // A non-server writer uses a fresh matcher for each chunk, without retries and without keeping
    // what it read.
    if (m_servesStations) {
        if (!checkKeptMatcher()) {
            return false;
        }
    } else {
        fresh.emplace(m_db, m_archive.settings(), false, false);
    }
    Matcher& matcher = m_servesStations ? *m_kept : *fresh;
    const std::int64_t reach = m_archive.settings().dedupWindowMs;
    std::size_t cluster = 0;
    // Times at most 2*reach apart share one read of [first - reach, last + reach + 1). With reach
    // 10000, times 0, 15000 and 50000 give [-10000, 25001) and [40000, 60001).
    while (cluster < order.size()) {
        if (!m_pending[order[cluster]].timed) {
            ++cluster;
            continue;
        }
        std::size_t end = cluster + 1;
        while (end < order.size() &&
               m_pending[order[end]].time - m_pending[order[end - 1]].time <= 2 * reach) {
            ++end;
        }
        if (!matcher.cover(m_pending[order[cluster]].time - reach,
                           m_pending[order[end - 1]].time + reach + 1)) {
            return fail(m_db.errorString());
        }
        cluster = end;
    }

    // Ids of the new frames (0 for the others), by their place in m_pending.
    std::vector<std::int64_t> ids(m_pending.size(), 0);
    // The archive id of each pending frame, whether new, joined or already archived, for
    // m_inTransactionWork. ids holds only the frames to insert.
    m_frameIds.assign(m_pending.size(), 0);
    std::vector<AddedReception> receptions;
    WriteCounts& counts = m_transactionCounts;
    for (const std::size_t index : order) {
        const Pending& frame = m_pending[index];
        StationState& station = m_stations[frame.station];
        ++counts.frames;
        ++station.counts.frames;
        if (!frame.timed) {
            // Untimed ids go down from nextUntimedId, one per frame, in arrival order.
            ids[index] = nextUntimedId--;
            m_frameIds[index] = ids[index];
            ++counts.untimed;
            ++counts.newFrames;
            ++station.counts.untimed;
            ++station.counts.newFrames;
            if (frame.kind != FrameKind::NoRecord) {
                ++counts.newRecords[kindIndex(frame.kind)];
            }
            continue;
        }
        const std::string_view payload = payloadOf(bytesOf(frame));
        const Matcher::Match match =
            matcher.match(payload, frame.time, station.stationId, station.sourceId);
        m_frameIds[index] = match.frameId;
        if (match.verdict == Matcher::Verdict::Same) {
            ++counts.alreadyArchived;
            continue;
        }
        if (match.verdict == Matcher::Verdict::Join) {
            receptions.push_back({match.frameId, frame.time, frame.station});
            ++counts.addedReceptions;
            // A joined reception counts in the block of the archived frame's time, not in the
            // block of the time it was heard.
            BlockDraft& draft = station.drafts[blockStart(match.frameTime, FinestRollupSpanMs)];
            draft.touch(match.frameTime);
            ++draft.receptions;
            continue;
        }
        ids[index] = matcher.allocate(frame.time);
        // Only a server's matcher learns the new frame, so later frames in this chunk and in later
        // commits can be matched to it.
        if (m_servesStations) {
            matcher.addNew(ids[index], frame.time, payload, station.stationId, station.sourceId);
        }
        m_frameIds[index] = ids[index];
        ++counts.newFrames;
        ++station.counts.newFrames;
        BlockDraft& draft = station.drafts[blockStart(frame.time, FinestRollupSpanMs)];
        draft.touch(frame.time);
        ++draft.newFrames;
        ++draft.receptions;
        // Only kinds with a channel group feed the block's per-kind values.
        if (const auto group = groupOf(frame.kind)) {
            draft.records[kindIndex(frame.kind)].add(
                frame.time, std::span<const double, core::ChannelCount>(
                                m_values.data() + frame.valuesOffset, core::ChannelCount));
            ++counts.newRecords[kindIndex(frame.kind)];
        }
    }

    return insertFrames(order, ids) && insertReceptions(receptions);
}

bool ArchiveWriter::insertFrames(const std::vector<std::size_t>& order,
                                 const std::vector<std::int64_t>& ids) {
    // A chunk made only of joins and repeats inserts no frame rows.
    if (std::all_of(ids.begin(), ids.end(), [](std::int64_t id) { return id == 0; })) {
        return true;
    }
    const auto frames = m_db.bulkInsert({"frame", FrameColumns});
    if (!frames) {
        return fail(m_db.errorString());
    }
    bool ok = true;
    for (const std::size_t index : order) {
        // After the first failed row, the rest are skipped and the failure is reported once, at
        // the end.
        if (ids[index] == 0 || !ok) {
            continue;
        }
        const Pending& frame = m_pending[index];
        const StationState& station = m_stations[frame.station];
        frames->addInteger(ids[index]);
        if (frame.timed) {
            frames->addInteger(frame.time);
        } else {
            frames->addNull();
        }
        frames->addInteger(static_cast<std::int64_t>(frame.kind));
        frames->addInteger(station.stationId);
        frames->addInteger(station.sourceId);
        frames->addBytes(bytesOf(frame));
        const auto group = groupOf(frame.kind);
        // Channels outside the kind's group are NULL; with no group, first 0 and last -1 make them
        // all NULL.
        const int first = group ? core::ChannelCatalogue::firstChannel(*group) : 0;
        const int last = group ? core::ChannelCatalogue::lastChannel(*group) : -1;
        for (int channel = 0; channel < core::ChannelCount; ++channel) {
            if (channel >= first && channel <= last) {
                frames->addDouble(m_values[frame.valuesOffset + static_cast<std::size_t>(channel)]);
            } else {
                frames->addNull();
            }
        }
        ok = frames->endRow();
    }
    if (!ok || !frames->finish()) {
        return fail(m_db.errorString());
    }
    return true;
}

bool ArchiveWriter::insertReceptions(const std::vector<AddedReception>& receptions) {
    if (receptions.empty()) {
        return true;
    }
    const auto rows = m_db.bulkInsert({"reception", ReceptionColumns});
    if (!rows) {
        return fail(m_db.errorString());
    }
    for (const AddedReception& reception : receptions) {
        const StationState& station = m_stations[reception.station];
        rows->addInteger(reception.frameId);
        rows->addInteger(station.stationId);
        rows->addInteger(station.sourceId);
        rows->addInteger(reception.time);
        // On a failed row the loop stops, and finish() reports the failure.
        if (!rows->endRow()) {
            break;
        }
    }
    if (!rows->finish()) {
        return fail(m_db.errorString());
    }
    return true;
}

bool ArchiveWriter::finishTransaction() {
    // The stations' drafts as one, with the receptions kept apart by station:
    // passes and rollups are then written once for the transaction.
    BlockDrafts drafts;
    StationReceptions receptions;
    for (StationState& station : m_stations) {
        for (auto& [minute, draft] : station.drafts) {
            BlockDraft& all = drafts[minute];
            // A block's first draft copies its times, so the empty defaults never enter min or
            // max.
            if (all.newFrames == 0 && all.receptions == 0) {
                all.firstTime = draft.firstTime;
                all.lastTime = draft.lastTime;
            } else {
                all.firstTime = std::min(all.firstTime, draft.firstTime);
                all.lastTime = std::max(all.lastTime, draft.lastTime);
            }
            all.newFrames += draft.newFrames;
            all.receptions += draft.receptions;
            for (std::size_t k = 0; k < all.records.size(); ++k) {
                all.records[k].merge(draft.records[k]);
            }
            // Receptions are kept per block and per station for the pass statistics.
            if (draft.receptions > 0) {
                receptions[minute][station.stationId] += draft.receptions;
            }
        }
    }
    std::string error;
    if (!writePasses(m_db, drafts, receptions, m_archive.settings().passGapMs, error) ||
        !writeRollups(m_db, drafts, error)) {
        return fail(error);
    }
    // The hook runs inside the transaction with every frame's id, so its writes commit or roll
    // back together with the frames.
    if (m_inTransactionWork && !m_inTransactionWork(m_frameIds, error)) {
        return fail(error);
    }
    // Only the stations prepared in this transaction have counts to add to their source rows.
    std::vector<const StationState*> sources;
    for (const StationState& station : m_stations) {
        if (station.prepared) {
            sources.push_back(&station);
        }
    }
    // Sources go in groups of up to 64, and each group is rounded up to a power of two rows. With
    // 70 sources there is a group of 64, then 6 rounded to 8, whose last 2 rows name source 0 with
    // zero counts.
    for (std::size_t first = 0; first < sources.size(); first += UpdateSourceRows) {
        const std::size_t count = std::min(UpdateSourceRows, sources.size() - first);
        const std::size_t rows = std::bit_ceil(count);
        Statement* update = m_db.statement(updateSourcesSql(rows));
        if (update == nullptr) {
            return fail(m_db.errorString());
        }
        for (std::size_t row = 0; row < rows; ++row) {
            const StationState* station = row < count ? sources[first + row] : nullptr;
            const int column = static_cast<int>(4 * row);
            update->bindInteger(column + 1, station != nullptr ? station->sourceId : 0);
            update->bindInteger(column + 2, station != nullptr ? station->counts.frames : 0);
            update->bindInteger(column + 3, station != nullptr ? station->counts.newFrames : 0);
            update->bindInteger(column + 4, station != nullptr ? station->counts.untimed : 0);
        }
        if (!update->run()) {
            return fail(m_db.errorString());
        }
    }
    Statement* writes = m_db.statement(CountWriteSql);
    if (writes == nullptr || !writes->fetch()) {
        return fail(m_db.errorString());
    }
    // Held back until the commit succeeds; only then does it become m_writesSeen.
    m_writesAfterCommit = writes->integer(0);
    if (!writes->run() || !m_db.commit()) {
        return fail(m_db.errorString());
    }
    return true;
}

bool ArchiveWriter::commit() {
    if (m_failed) {
        return false;
    }
    // Live mode with nothing pending is a no-op. Batch mode commits even then, so a file with no
    // frames still gets its source row.
    if (m_mode == Mode::Live && m_pending.empty()) {
        return true;
    }
    const bool ok = (m_inTransaction || begin()) && writeChunk() && finishTransaction();
    if (!ok) {
        m_db.rollback();
        m_inTransaction = false;
        resetTransaction();
        // A failed Live commit keeps its pending frames, so the next commit tries them again; a
        // failed Batch writer is finished.
        if (m_mode == Mode::Batch) {
            m_failed = true;
            clearPending();
        }
        return false;
    }
    m_inTransaction = false;
    for (StationState& station : m_stations) {
        if (station.prepared) {
            // Source and position rows count as committed only for stations this transaction
            // prepared.
            station.sourceCommitted = true;
            station.positionCommitted = station.positionCommitted || station.positionInTransaction;
        }
        station.prepared = false;
        station.positionInTransaction = false;
        station.drafts.clear();
        station.counts = {};
    }
    m_writesSeen = m_writesAfterCommit;
    if (m_kept && m_kept->size() > m_keptLimit) {
        // What lies two windows before the newest frame is read again when
        // needed; the limit grows with what a window holds, so that a busy
        // archive is not trimmed at every commit.
        std::int64_t newest = INT64_MIN;
        for (const Pending& frame : m_pending) {
            newest = frame.timed ? std::max(newest, frame.time) : newest;
        }
        if (newest != INT64_MIN) {
            m_kept->forgetBefore(newest - 2 * m_archive.settings().dedupWindowMs);
        }
        // The limit becomes twice what is left, and never less than KeptFrames. 30000 candidates
        // left after trimming raise it to at least 60000.
        m_keptLimit = std::max(KeptFrames, 2 * m_kept->size());
    }
    const WriteCounts& added = m_transactionCounts;
    m_counts.frames += added.frames;
    m_counts.newFrames += added.newFrames;
    m_counts.addedReceptions += added.addedReceptions;
    m_counts.alreadyArchived += added.alreadyArchived;
    m_counts.untimed += added.untimed;
    for (std::size_t k = 0; k < m_counts.newRecords.size(); ++k) {
        m_counts.newRecords[k] += added.newRecords[k];
    }
    m_transactionCounts = {};
    clearPending();
    return true;
}

void ArchiveWriter::abandon() {
    // Rolls back whatever the transaction holds. A Batch writer is then marked failed and refuses
    // further appends and commits.
    if (m_inTransaction) {
        m_db.rollback();
        m_inTransaction = false;
    }
    resetTransaction();
    clearPending();
    if (m_mode == Mode::Batch) {
        m_failed = true;
    }
}

// found is false and frames 0 when no such source exists. The result is false only when the query
// itself fails.
bool ArchiveWriter::findImportedFile(Archive& archive, const std::string& sha256,
                                     const std::string& station, bool& found, std::int64_t& frames,
                                     std::string& error) {
    Database& db = archive.database();
    Statement* imported = db.statement(ImportedFileSql);
    if (imported == nullptr) {
        error = db.errorString();
        return false;
    }
    imported->bindBytes(1, sha256);
    imported->bindInteger(2, static_cast<std::int64_t>(SourceKind::File));
    imported->bindBytes(3, station);
    found = imported->fetch();
    frames = found ? imported->integer(0) : 0;
    if (!imported->run()) {
        error = db.errorString();
        return false;
    }
    return true;
}

} // namespace vantorel::archive
