// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_writer.h"

#include "frame_key.h"
#include "pass_writer.h"
#include "rollup_levels.h"
#include "rollup_writer.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace vantorel::archive {
namespace {

constexpr std::string_view StationIdSql = "SELECT id FROM station WHERE callsign = ?";
constexpr std::string_view InsertStationSql =
    "INSERT INTO station (callsign) VALUES (?) RETURNING id";
constexpr std::string_view StationPositionSql =
    "UPDATE station SET latitude = ?, longitude = ? WHERE id = ?";
constexpr std::string_view InsertSourceSql =
    "INSERT INTO source (kind, name, size, sha256, station_id, archived_at)"
    " VALUES (?, ?, ?, ?, ?, ?) RETURNING id";
constexpr std::string_view UpdateSourceSql =
    "UPDATE source SET frames = frames + ?, new_frames = new_frames + ?,"
    " untimed_frames = untimed_frames + ? WHERE id = ?";
constexpr std::string_view LowestIdSql = "SELECT coalesce(min(id), 0) FROM frame";
constexpr std::string_view NearbyFramesSql =
    "SELECT id, station_id, source_id, bytes FROM frame WHERE id >= ? AND id < ?";
constexpr std::string_view NearbyReceptionsSql =
    "SELECT frame_id, station_id, source_id, time FROM reception"
    " WHERE frame_id >= ? AND frame_id < ?";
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

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string_view payloadOf(std::span<const std::uint8_t> frame) {
    // Past the KISS command byte: the same transmission may come in on
    // another TNC port.
    return frame.empty() ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(frame.data()) + 1,
                                            frame.size() - 1);
}

std::int64_t distance(std::int64_t a, std::int64_t b) {
    return a > b ? a - b : b - a;
}

} // namespace

// An archived frame that a new one may turn out to be, with every reception it has.
struct ArchiveWriter::Candidate {
    struct Reception {
        std::int64_t station;
        std::int64_t source;
        std::int64_t time;
        // Matched to a frame of this write already.
        bool claimed;
    };
    std::int64_t id;
    std::int64_t time;
    std::string payload;
    std::vector<Reception> receptions;
};

// The archived frames around one chunk's times: their ids, and those of other
// sources as candidates for dedup, found by the hash of their payload.
class ArchiveWriter::Matcher {
public:
    Matcher(Database& db, const ArchiveSettings& settings, std::int64_t stationId,
            std::int64_t sourceId)
        : m_db(db)
        , m_settings(settings)
        , m_stationId(stationId)
        , m_sourceId(sourceId) {}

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
            noteId(id);
            const std::int64_t source = frames->integer(2);
            if (source == m_sourceId) {
                continue;
            }
            const std::string_view payload = payloadOf(frames->bytes(3));
            Candidate candidate{id, FrameKey::timeOf(id), std::string(payload), {}};
            candidate.receptions.push_back(
                {frames->integer(1), source, FrameKey::timeOf(id), false});
            m_byPayload.emplace(std::hash<std::string_view>{}(payload), m_candidates.size());
            m_byId.emplace(id, m_candidates.size());
            m_candidates.push_back(std::move(candidate));
        }
        if (frames->failed()) {
            return false;
        }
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

    // The next free id at timeMs.
    std::int64_t allocate(std::int64_t timeMs) {
        if (timeMs != m_lastSlot) {
            m_lastSlot = timeMs;
            const auto found = m_nextSequence.find(timeMs);
            m_lastNext = found == m_nextSequence.end() ? 0 : found->second;
        }
        const std::int64_t id = FrameKey::of(timeMs, m_lastNext++);
        m_nextSequence[timeMs] = m_lastNext;
        return id;
    }

    enum class Verdict { New, Join, Same };
    struct Match {
        Verdict verdict = Verdict::New;
        std::int64_t frameId = 0;
        std::int64_t frameTime = 0;
    };

    // What a frame of this write at timeMs with payload is.
    Match match(std::string_view payload, std::int64_t timeMs) {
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
                if (reception.station == m_stationId && reception.source != m_sourceId &&
                    !reception.claimed &&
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
            if (candidate.payload != payload) {
                continue;
            }
            bool ours = false;
            std::int64_t closest = INT64_MAX;
            for (const Candidate::Reception& reception : candidate.receptions) {
                ours = ours || reception.station == m_stationId;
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
        nearest->receptions.push_back({m_stationId, m_sourceId, timeMs, true});
        return {Verdict::Join, nearest->id, nearest->time};
    }

private:
    void noteId(std::int64_t id) {
        std::int64_t& next = m_nextSequence[FrameKey::timeOf(id)];
        next = std::max(next, FrameKey::sequenceOf(id) + 1);
        m_lastSlot = -1;
    }

    Database& m_db;
    const ArchiveSettings& m_settings;
    std::int64_t m_stationId;
    std::int64_t m_sourceId;
    std::vector<Candidate> m_candidates;
    std::unordered_multimap<std::size_t, std::size_t> m_byPayload;
    std::unordered_map<std::int64_t, std::size_t> m_byId;
    std::unordered_map<std::int64_t, std::int64_t> m_nextSequence;
    std::int64_t m_lastSlot = -1;
    std::int64_t m_lastNext = 0;
};

ArchiveWriter::ArchiveWriter(Archive& archive, SourceDescription source, Mode mode)
    : m_archive(archive)
    , m_db(archive.database())
    , m_source(std::move(source))
    , m_mode(mode) {
}

ArchiveWriter::~ArchiveWriter() {
    if (m_inTransaction) {
        m_db.rollback();
    }
}

std::span<const std::uint8_t> ArchiveWriter::bytesOf(const Pending& frame) const {
    return {m_bytes.data() + frame.bytesOffset, frame.bytesSize};
}

bool ArchiveWriter::append(std::span<const std::uint8_t> frame,
                           std::optional<std::int64_t> timeMs) {
    if (m_failed) {
        return false;
    }
    if (frame.empty()) {
        return true;
    }
    std::array<double, core::ChannelCount> values{};
    Pending pending{};
    pending.kind = m_decoder.decode(frame, values);
    pending.timed = timeMs && FrameKey::isKeyableTime(*timeMs);
    pending.time = pending.timed ? *timeMs : 0;
    pending.bytesOffset = m_bytes.size();
    pending.bytesSize = frame.size();
    m_bytes.insert(m_bytes.end(), frame.begin(), frame.end());
    pending.valuesOffset = m_values.size();
    if (pending.kind != FrameKind::NoRecord) {
        m_values.insert(m_values.end(), values.begin(), values.end());
    }
    m_pending.push_back(pending);
    if (m_mode == Mode::Batch &&
        (m_pending.size() >= ChunkFrames || m_bytes.size() >= ChunkBytes)) {
        if (!writeChunk()) {
            m_failed = true;
            m_db.rollback();
            m_inTransaction = false;
            return false;
        }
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

bool ArchiveWriter::fail(std::string text) {
    m_errorString = std::move(text);
    return false;
}

bool ArchiveWriter::begin() {
    if (!m_db.ensureConnected() || !m_db.beginWrite()) {
        return fail(m_db.errorString());
    }
    m_inTransaction = true;
    m_drafts.clear();
    m_transactionCounts = {};

    Statement* station = m_db.statement(StationIdSql);
    if (station == nullptr) {
        return fail(m_db.errorString());
    }
    station->bindBytes(1, m_source.station);
    if (station->fetch()) {
        m_stationId = station->integer(0);
        station->run();
    } else {
        if (station->failed()) {
            return fail(m_db.errorString());
        }
        Statement* insert = m_db.statement(InsertStationSql);
        if (insert == nullptr) {
            return fail(m_db.errorString());
        }
        insert->bindBytes(1, m_source.station);
        if (!insert->fetch()) {
            return fail(m_db.errorString());
        }
        m_stationId = insert->integer(0);
        if (!insert->run()) {
            return fail(m_db.errorString());
        }
    }

    if (m_position) {
        Statement* position = m_db.statement(StationPositionSql);
        if (position == nullptr) {
            return fail(m_db.errorString());
        }
        position->bindDouble(1, m_position->latitude);
        position->bindDouble(2, m_position->longitude);
        position->bindInteger(3, m_stationId);
        if (!position->run()) {
            return fail(m_db.errorString());
        }
    }

    if (m_sourceCommitted) {
        return true;
    }
    Statement* source = m_db.statement(InsertSourceSql);
    if (source == nullptr) {
        return fail(m_db.errorString());
    }
    source->bindInteger(1, static_cast<std::int64_t>(m_source.kind));
    source->bindBytes(2, m_source.name);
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
    source->bindInteger(5, m_stationId);
    source->bindInteger(6, nowMs());
    if (!source->fetch()) {
        return fail(m_db.errorString());
    }
    m_sourceId = source->integer(0);
    if (!source->run()) {
        return fail(m_db.errorString());
    }
    return true;
}

bool ArchiveWriter::writeChunk() {
    if (!m_inTransaction && !begin()) {
        return false;
    }
    // Untimed frames first, in the order they came; then the others by time,
    // so ids grow as the rows go in.
    std::vector<std::size_t> order(m_pending.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Pending& x = m_pending[a];
        const Pending& y = m_pending[b];
        return x.timed != y.timed ? !x.timed : x.timed && x.time < y.time;
    });

    std::int64_t nextUntimedId = 0;
    if (!m_pending.empty() && !m_pending[order.front()].timed) {
        Statement* lowest = m_db.statement(LowestIdSql);
        if (lowest == nullptr || !lowest->fetch()) {
            return fail(m_db.errorString());
        }
        nextUntimedId = std::min<std::int64_t>(lowest->integer(0), 0) - 1;
        lowest->run();
    }

    // The archived frames near this chunk's times, read once per cluster of
    // times (a log is one cluster; scattered times are read piece by piece).
    Matcher matcher(m_db, m_archive.settings(), m_stationId, m_sourceId);
    const std::int64_t reach = m_archive.settings().dedupWindowMs;
    std::size_t cluster = 0;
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
        if (!matcher.load(m_pending[order[cluster]].time - reach,
                          m_pending[order[end - 1]].time + reach + 1)) {
            return fail(m_db.errorString());
        }
        cluster = end;
    }

    // Ids of the new frames (0 for the others), by their place in m_pending.
    std::vector<std::int64_t> ids(m_pending.size(), 0);
    m_frameIds.assign(m_pending.size(), 0);
    std::vector<AddedReception> receptions;
    WriteCounts& counts = m_transactionCounts;
    for (const std::size_t index : order) {
        const Pending& frame = m_pending[index];
        ++counts.frames;
        if (!frame.timed) {
            ids[index] = nextUntimedId--;
            m_frameIds[index] = ids[index];
            ++counts.untimed;
            ++counts.newFrames;
            if (frame.kind != FrameKind::NoRecord) {
                ++counts.newRecords[kindIndex(frame.kind)];
            }
            continue;
        }
        const Matcher::Match match = matcher.match(payloadOf(bytesOf(frame)), frame.time);
        m_frameIds[index] = match.frameId;
        if (match.verdict == Matcher::Verdict::Same) {
            ++counts.alreadyArchived;
            continue;
        }
        if (match.verdict == Matcher::Verdict::Join) {
            receptions.push_back({match.frameId, frame.time});
            ++counts.addedReceptions;
            BlockDraft& draft = m_drafts[blockStart(match.frameTime, FinestRollupSpanMs)];
            draft.touch(match.frameTime);
            ++draft.receptions;
            continue;
        }
        ids[index] = matcher.allocate(frame.time);
        m_frameIds[index] = ids[index];
        ++counts.newFrames;
        BlockDraft& draft = m_drafts[blockStart(frame.time, FinestRollupSpanMs)];
        draft.touch(frame.time);
        ++draft.newFrames;
        ++draft.receptions;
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
    if (std::all_of(ids.begin(), ids.end(), [](std::int64_t id) { return id == 0; })) {
        return true;
    }
    const auto frames = m_db.bulkInsert({"frame", FrameColumns});
    if (!frames) {
        return fail(m_db.errorString());
    }
    bool ok = true;
    for (const std::size_t index : order) {
        if (ids[index] == 0 || !ok) {
            continue;
        }
        const Pending& frame = m_pending[index];
        frames->addInteger(ids[index]);
        if (frame.timed) {
            frames->addInteger(frame.time);
        } else {
            frames->addNull();
        }
        frames->addInteger(static_cast<std::int64_t>(frame.kind));
        frames->addInteger(m_stationId);
        frames->addInteger(m_sourceId);
        frames->addBytes(bytesOf(frame));
        const auto group = groupOf(frame.kind);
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
        rows->addInteger(reception.frameId);
        rows->addInteger(m_stationId);
        rows->addInteger(m_sourceId);
        rows->addInteger(reception.time);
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
    std::string error;
    if (!writePasses(m_db, m_drafts, m_stationId, m_archive.settings().passGapMs, error) ||
        !writeRollups(m_db, m_drafts, error)) {
        return fail(error);
    }
    if (m_inTransactionWork && !m_inTransactionWork(m_frameIds, error)) {
        return fail(error);
    }
    Statement* source = m_db.statement(UpdateSourceSql);
    if (source == nullptr) {
        return fail(m_db.errorString());
    }
    source->bindInteger(1, m_transactionCounts.frames);
    source->bindInteger(2, m_transactionCounts.newFrames);
    source->bindInteger(3, m_transactionCounts.untimed);
    source->bindInteger(4, m_sourceId);
    if (!source->run() || !m_db.commit()) {
        return fail(m_db.errorString());
    }
    return true;
}

bool ArchiveWriter::commit() {
    if (m_failed) {
        return false;
    }
    if (m_mode == Mode::Live && m_pending.empty()) {
        return true;
    }
    const bool ok = (m_inTransaction || begin()) && writeChunk() && finishTransaction();
    if (!ok) {
        m_db.rollback();
        m_inTransaction = false;
        m_drafts.clear();
        m_transactionCounts = {};
        if (m_mode == Mode::Batch) {
            m_failed = true;
            clearPending();
        }
        return false;
    }
    m_inTransaction = false;
    m_sourceCommitted = true;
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
    m_drafts.clear();
    clearPending();
    return true;
}

void ArchiveWriter::abandon() {
    if (m_inTransaction) {
        m_db.rollback();
        m_inTransaction = false;
    }
    m_drafts.clear();
    m_transactionCounts = {};
    clearPending();
    if (m_mode == Mode::Batch) {
        m_failed = true;
    }
}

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
