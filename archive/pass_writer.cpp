// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass_writer.h"

#include "pass_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <set>
#include <vector>

namespace vantorel::archive {
namespace {

// coalesce turns an empty pass table into 0, so the first new pass gets id 1.
constexpr std::string_view LastPassIdSql = "SELECT coalesce(max(id), 0) FROM pass";
constexpr std::string_view DeletePassSql = "DELETE FROM pass WHERE id = ?";
constexpr std::string_view DeletePassStationsSql = "DELETE FROM pass_station WHERE pass_id = ?";
constexpr std::string_view UpdatePassSql =
    "UPDATE pass SET first_time = ?, last_time = ?, frames = ?, eps = ?, radio = ?, status = ?,"
    " stats = ? WHERE id = ?";
// Stations' receptions of one pass go in sets of 1, 2, 4 … this many rows, so
// that few statement texts are prepared.
constexpr std::size_t StationRows = 64;

// Column order must match the add calls in insertPasses: the id, both times and frames, then one
// count for each element of records, then the packed stats.
constexpr std::array<BulkColumn, 8> PassColumns{{
    {"id", ColumnType::BigInt},
    {"first_time", ColumnType::BigInt},
    {"last_time", ColumnType::BigInt},
    {"frames", ColumnType::BigInt},
    {"eps", ColumnType::BigInt},
    {"radio", ColumnType::BigInt},
    {"status", ColumnType::BigInt},
    {"stats", ColumnType::Bytes},
}};
// station_id is an Integer column, which the bulk insert sends as 4 bytes.
constexpr std::array<BulkColumn, 3> PassStationColumns{{
    {"pass_id", ColumnType::BigInt},
    {"station_id", ColumnType::Integer},
    {"receptions", ColumnType::BigInt},
}};

// One piece of a pass: either a run built from this write's drafts or an archived pass read back.
// Both kinds merge the same way.
struct PassPart {
    // 0 for a run of this write, the pass's id for an archived pass.
    std::int64_t id = 0;
    std::int64_t firstTime = 0;
    std::int64_t lastTime = 0;
    std::int64_t frames = 0;
    KindSummaries records = emptyKindSummaries();
    std::map<std::int64_t, std::int64_t> receptions; // by station id

    // Keeps the widest span and adds frames, summaries and per-station receptions. For example,
    // 100–200 with 5 frames merged with 150–400 with 3 frames gives 100–400 with 8 frames.
    void merge(const PassPart& other) {
        firstTime = std::min(firstTime, other.firstTime);
        lastTime = std::max(lastTime, other.lastTime);
        frames += other.frames;
        for (std::size_t k = 0; k < records.size(); ++k) {
            records[k].merge(other.records[k]);
        }
        for (const auto& [station, count] : other.receptions) {
            receptions[station] += count;
        }
    }
};

// A draft opens a new run when its first frame lies more than passGapMs after the current run's
// last frame. With a gap of 60000 and a run ending at 10000, a draft starting at 70000 stays in
// the run, while one starting at 70001 opens a new one.
std::vector<PassPart> runsOf(const BlockDrafts& drafts, const StationReceptions& receptions,
                             std::int64_t passGapMs) {
    std::vector<PassPart> runs;
    for (const auto& [minute, draft] : drafts) {
        if (runs.empty() || draft.firstTime - runs.back().lastTime > passGapMs) {
            runs.emplace_back();
            runs.back().firstTime = draft.firstTime;
            runs.back().lastTime = draft.lastTime;
        }
        PassPart& run = runs.back();
        run.lastTime = std::max(run.lastTime, draft.lastTime);
        // Only the draft's newFrames are added, so frames already counted in an archived pass are
        // not counted again when the two merge.
        run.frames += draft.newFrames;
        for (std::size_t k = 0; k < run.records.size(); ++k) {
            run.records[k].merge(draft.records[k]);
        }
        // Receptions come from the separate map under the same minute key; a minute with no entry
        // adds frames but no station.
        if (const auto heard = receptions.find(minute); heard != receptions.end()) {
            for (const auto& [station, count] : heard->second) {
                run.receptions[station] += count;
            }
        }
    }
    return runs;
}

// Reads the passes overlapping [from, to] inclusive; TimeRange's end is exclusive, hence to + 1.
bool readNearbyPasses(Database& db, std::int64_t from, std::int64_t to,
                      std::vector<PassPart>& passes, std::string& error) {
    std::vector<PassInfo> nearby;
    if (!PassList::read(db, {from, to + 1}, nearby, error)) {
        return false;
    }
    for (PassInfo& pass : nearby) {
        PassPart part;
        part.id = pass.id;
        part.firstTime = pass.firstTime;
        part.lastTime = pass.lastTime;
        part.frames = pass.frames;
        part.records = pass.records;
        for (const PassStation& station : pass.stations) {
            // Re-keyed by station id, the form PassPart merges on.
            part.receptions[station.stationId] += station.receptions;
        }
        passes.push_back(std::move(part));
    }
    return true;
}

bool runOnId(Database& db, std::string_view sql, std::int64_t id, std::string& error) {
    Statement* statement = db.statement(sql);
    if (statement == nullptr) {
        error = db.errorString();
        return false;
    }
    statement->bindInteger(1, id);
    if (!statement->run()) {
        error = db.errorString();
        return false;
    }
    return true;
}

// Gives the highest pass id, so new ids continue after it.
bool lastPassId(Database& db, std::int64_t& id, std::string& error) {
    Statement* last = db.statement(LastPassIdSql);
    if (last == nullptr || !last->fetch()) {
        error = db.errorString();
        return false;
    }
    id = last->integer(0);
    return last->run();
}

// Writes the passes first and then every station row, each through one bulk insert. Each pass must
// already carry its final id, since its station rows take pass.id.
bool insertPasses(Database& db, const std::vector<PassPart>& passes, std::string& error) {
    const auto insert = db.bulkInsert({"pass", PassColumns});
    bool ok = insert != nullptr;
    // The ok guard stops adding rows after the first failed endRow. A null insert makes ok false,
    // so the loop body never runs and finish is never called on it.
    for (std::size_t i = 0; ok && i < passes.size(); ++i) {
        const PassPart& pass = passes[i];
        insert->addInteger(pass.id);
        insert->addInteger(pass.firstTime);
        insert->addInteger(pass.lastTime);
        insert->addInteger(pass.frames);
        for (const RecordSummary& summary : pass.records) {
            insert->addInteger(summary.count());
        }
        const std::string stats = packedStats(pass.records);
        insert->addBytes({reinterpret_cast<const std::uint8_t*>(stats.data()), stats.size()});
        ok = insert->endRow();
    }
    ok = ok && insert->finish();
    if (!ok) {
        error = db.errorString();
        return false;
    }
    const auto stations = db.bulkInsert({"pass_station", PassStationColumns});
    ok = stations != nullptr;
    // All passes' station rows go through one COPY. The break ends only the inner loop, but the
    // same ok check then skips every later pass.
    for (const PassPart& pass : passes) {
        for (const auto& [station, count] : pass.receptions) {
            if (!ok) {
                break;
            }
            stations->addInteger(pass.id);
            stations->addInteger(station);
            stations->addInteger(count);
            ok = stations->endRow();
        }
    }
    ok = ok && stations->finish();
    if (!ok) {
        error = db.errorString();
    }
    return ok;
}

// A pass that this write extends, and no other archived pass joins: its row
// is updated and only the stations that heard the write are written, instead
// of the pass and all of its stations written anew. A server extends the
// same pass of many stations at every commit.
bool updatePass(Database& db, const PassPart& pass, const std::set<std::int64_t>& heard,
                std::string& error) {
    // Updates one pass in place. With three kinds in records, the placeholders are 1 to 3 for the
    // times and frames, 4 to 6 for the counts, 7 for the stats and 8 for the id.
    Statement* update = db.statement(UpdatePassSql);
    if (update == nullptr) {
        error = db.errorString();
        return false;
    }
    update->bindInteger(1, pass.firstTime);
    update->bindInteger(2, pass.lastTime);
    update->bindInteger(3, pass.frames);
    int column = 4;
    for (const RecordSummary& summary : pass.records) {
        update->bindInteger(column++, summary.count());
    }
    const std::string stats = packedStats(pass.records);
    update->bindBytes(column++, stats);
    update->bindInteger(column, pass.id);
    if (!update->run()) {
        error = db.errorString();
        return false;
    }
    // Upserts the heard stations in chunks sized to a power of two, capped at StationRows. For
    // example, 100 stations go as 64, 32 and 4 rows, so only texts for 1, 2, 4 … 64 rows are ever
    // prepared and cached.
    auto station = heard.begin();
    std::size_t left = heard.size();
    while (left > 0) {
        const std::size_t rows = std::min(StationRows, std::bit_floor(left));
        Statement* upsert = db.statement(
            "INSERT INTO pass_station (pass_id, station_id, receptions) VALUES " +
            placeholderRows(rows, 3) +
            " ON CONFLICT (pass_id, station_id) DO UPDATE SET receptions = excluded.receptions");
        if (upsert == nullptr) {
            error = db.errorString();
            return false;
        }
        for (std::size_t row = 0; row < rows; ++row, ++station) {
            const int first = static_cast<int>(3 * row);
            upsert->bindInteger(first + 1, pass.id);
            upsert->bindInteger(first + 2, *station);
            // Every heard station is in pass.receptions because the merge took every part's
            // receptions. The merged total replaces the archived value through
            // excluded.receptions.
            upsert->bindInteger(first + 3, pass.receptions.at(*station));
        }
        if (!upsert->run()) {
            error = db.errorString();
            return false;
        }
        left -= rows;
    }
    return true;
}

} // namespace

// Turns each draft's reception count into a one-station entry under its minute; minutes without
// receptions get no entry.
bool writePasses(Database& db, const BlockDrafts& drafts, std::int64_t stationId,
                 std::int64_t passGapMs, std::string& error) {
    StationReceptions receptions;
    for (const auto& [minute, draft] : drafts) {
        if (draft.receptions > 0) {
            receptions[minute][stationId] = draft.receptions;
        }
    }
    return writePasses(db, drafts, receptions, passGapMs, error);
}

bool writePasses(Database& db, const BlockDrafts& drafts, const StationReceptions& receptions,
                 std::int64_t passGapMs, std::string& error) {
    std::vector<PassPart> runs = runsOf(drafts, receptions, passGapMs);
    // A write with no drafts touches no pass.
    if (runs.empty()) {
        return true;
    }
    std::vector<PassPart> parts;
    // Archived passes are read a pass gap beyond both ends, so every pass a run could extend or
    // join is among the parts.
    if (!readNearbyPasses(db, runs.front().firstTime - passGapMs, runs.back().lastTime + passGapMs,
                          parts, error)) {
        return false;
    }
    parts.insert(parts.end(), std::make_move_iterator(runs.begin()),
                 std::make_move_iterator(runs.end()));
    // stable_sort keeps archived parts ahead of runs with the same start, since the archived parts
    // were placed first.
    std::stable_sort(parts.begin(), parts.end(), [](const PassPart& a, const PassPart& b) {
        return a.firstTime < b.firstTime;
    });

    // A value of -1 means the last id is not read yet. It is read at most once per call, and then
    // ++nextId hands out consecutive ids.
    std::int64_t nextId = -1;
    std::vector<PassPart> written;
    std::size_t begin = 0;
    while (begin < parts.size()) {
        // A group: parts within a pass gap of the one before, the way a pass
        // is made of frames.
        PassPart merged = parts[begin];
        // A group needs writing only if it holds at least one run of this write (id 0). A group
        // made only of archived passes is left untouched.
        bool changed = merged.id == 0;
        std::int64_t keptId = merged.id;
        int archived = merged.id != 0 ? 1 : 0;
        std::set<std::int64_t> heard;
        const auto noteHeard = [&heard](const PassPart& part) {
            if (part.id == 0) {
                for (const auto& [station, count] : part.receptions) {
                    heard.insert(station);
                }
            }
        };
        noteHeard(merged);
        std::size_t end = begin + 1;
        // The gap is measured from the end of everything merged so far, not from the previous
        // part. With a gap of 200 and parts 0–500, 100–150 and 600–700, the third part joins
        // because 600 − 500 ≤ 200.
        while (end < parts.size() && parts[end].firstTime - merged.lastTime <= passGapMs) {
            const PassPart& part = parts[end];
            changed = changed || part.id == 0;
            archived += part.id != 0 ? 1 : 0;
            noteHeard(part);
            // keptId becomes the id of the earliest-starting archived part.
            if (keptId == 0) {
                keptId = part.id;
            }
            merged.merge(part);
            ++end;
        }
        // With exactly one archived part, its row is updated and only the stations this write
        // heard are upserted.
        if (changed && archived == 1) {
            merged.id = keptId;
            if (!updatePass(db, merged, heard, error)) {
                return false;
            }
        } else if (changed) {
            // A fresh id is needed only when no archived part gives one.
            if (keptId == 0 && nextId < 0 && !lastPassId(db, nextId, error)) {
                return false;
            }
            for (std::size_t i = begin; i < end; ++i) {
                if (parts[i].id != 0 && (!runOnId(db, DeletePassSql, parts[i].id, error) ||
                                         !runOnId(db, DeletePassStationsSql, parts[i].id, error))) {
                    return false;
                }
            }
            // With an empty table, lastPassId reads 0, so the first new group gets 1 and the next
            // 2.
            merged.id = keptId != 0 ? keptId : ++nextId;
            written.push_back(std::move(merged));
        }
        begin = end;
    }
    // All rewritten groups are inserted after their deletes, so a kept id is free again when its
    // row goes back in.
    return insertPasses(db, written, error);
}

} // namespace vantorel::archive
