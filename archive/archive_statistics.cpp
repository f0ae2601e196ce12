// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_statistics.h"

#include "frame_kind.h"

namespace vantorel::archive {
namespace {

// This returns one row even when the pass table is empty: the sums fall back to 0 and the count to
// 0, while min and max are NULL. The casts make the sums come back as bigint on both engines.
constexpr std::string_view PassTotalsSql =
    "SELECT CAST(coalesce(sum(frames), 0) AS bigint), CAST(coalesce(sum(eps), 0) AS bigint),"
    " CAST(coalesce(sum(radio), 0) AS bigint), CAST(coalesce(sum(status), 0) AS bigint),"
    " count(*), min(first_time), max(last_time) FROM pass";
constexpr std::string_view ReceptionTotalSql =
    "SELECT CAST(coalesce(sum(receptions), 0) AS bigint) FROM pass_station";
// Untimed frames have negative ids and belong to no pass, so they are counted here directly,
// grouped by kind.
constexpr std::string_view UntimedSql =
    "SELECT kind, count(*) FROM frame WHERE id < 0 GROUP BY kind";
constexpr std::string_view StationCountSql = "SELECT count(*) FROM station";
constexpr std::string_view SourceCountSql = "SELECT count(*) FROM source";

// Reads the first column of the first row, then finishes the statement with run(). It is false
// when the row or the finish fails.
bool readCount(Database& db, std::string_view sql, std::int64_t& count) {
    Statement* statement = db.statement(sql);
    if (statement == nullptr || !statement->fetch()) {
        return false;
    }
    count = statement->integer(0);
    return statement->run();
}

} // namespace

bool readStatistics(Archive& archive, ArchiveStatistics& statistics, std::string& error) {
    Database& db = archive.database();
    statistics = {};
    // One snapshot: a writer may commit between the queries.
    if (!db.beginRead()) {
        error = db.errorString();
        return false;
    }
    // Every failure after beginRead ends the read transaction. The error text is taken before the
    // rollback, so the rollback cannot replace it.
    const auto failed = [&] {
        error = db.errorString();
        db.rollback();
        return false;
    };

    Statement* passes = db.statement(PassTotalsSql);
    if (passes == nullptr || !passes->fetch()) {
        return failed();
    }
    statistics.frames = passes->integer(0);
    // Columns 1 to 3 hold the EPS, Radio and Status sums, in the same order as records.
    for (std::size_t k = 0; k < statistics.records.size(); ++k) {
        statistics.records[k] = passes->integer(1 + static_cast<int>(k));
    }
    statistics.passes = passes->integer(4);
    // min(first_time) is NULL only when there is no pass row. Both times then stay empty.
    if (!passes->isNull(5)) {
        statistics.firstTime = passes->integer(5);
        statistics.lastTime = passes->integer(6);
    }
    if (!passes->run()) {
        return failed();
    }

    Statement* untimed = db.statement(UntimedSql);
    if (untimed == nullptr) {
        return failed();
    }
    while (untimed->fetch()) {
        const auto kind = static_cast<FrameKind>(untimed->integer(0));
        const std::int64_t count = untimed->integer(1);
        statistics.untimedFrames += count;
        // NoRecord frames are counted as frames and as untimed, but they add to no record kind.
        if (kind != FrameKind::NoRecord) {
            statistics.records[kindIndex(kind)] += count;
        }
    }
    if (untimed->failed()) {
        return failed();
    }
    // The pass sums cover timed frames only, so the untimed ones are added to get the total.
    statistics.frames += statistics.untimedFrames;

    std::int64_t timedReceptions = 0;
    if (!readCount(db, ReceptionTotalSql, timedReceptions) ||
        !readCount(db, StationCountSql, statistics.stations) ||
        !readCount(db, SourceCountSql, statistics.sources)) {
        return failed();
    }
    // An untimed frame has no pass_station row, so its single reception is counted here instead.
    statistics.receptions = timedReceptions + statistics.untimedFrames;
    db.rollback();
    // The size is read after the snapshot has ended, outside the transaction.
    statistics.bytesOnDisk = db.sizeOnDisk();
    return true;
}

} // namespace vantorel::archive
