// SPDX-License-Identifier: GPL-3.0-or-later
#include "rollup_writer.h"

#include "rollup_levels.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace vantorel::archive {
namespace {

constexpr std::array<BulkColumn, 3> RollupColumns{{
    {"span", ColumnType::Integer},
    {"start", ColumnType::BigInt},
    {"stats", ColumnType::Bytes},
}};
constexpr BulkTable RollupTable{"rollup", RollupColumns};
constexpr BulkTable RollupUpdateTable{"rollup_update", RollupColumns};

constexpr std::string_view SqliteUpdateTableSql =
    "CREATE TEMP TABLE IF NOT EXISTS rollup_update (span INTEGER, start INTEGER, stats BLOB)";
constexpr std::string_view PostgresUpdateTableSql =
    "CREATE TEMP TABLE IF NOT EXISTS rollup_update (span integer, start bigint, stats bytea)";
constexpr std::string_view ApplyUpdatesSql =
    "UPDATE rollup SET stats = u.stats FROM rollup_update AS u"
    " WHERE rollup.span = u.span AND rollup.start = u.start";
// A server never vacuums a session's temporary table: deleted rows would pile
// up and every later update would scan them, so the server truncates it.
constexpr std::string_view SqliteClearUpdatesSql = "DELETE FROM rollup_update";
constexpr std::string_view PostgresClearUpdatesSql = "TRUNCATE rollup_update";
constexpr std::string_view ExistingSql =
    "SELECT start, stats FROM rollup WHERE span = ? AND start >= ? AND start <= ?";

// Touched blocks further apart than this many blocks are read separately.
constexpr std::int64_t RunGapBlocks = 64;

struct Block {
    std::int64_t start;
    KindSummaries summaries;
};

// The finest blocks the drafts touch, in order of start, their summaries
// taken from the drafts.
std::vector<Block> finestBlocks(BlockDrafts& drafts) {
    std::vector<Block> blocks;
    blocks.reserve(drafts.size());
    for (auto& [minute, draft] : drafts) {
        if (std::any_of(draft.records.begin(), draft.records.end(),
                        [](const RecordSummary& summary) { return !summary.empty(); })) {
            blocks.push_back({minute, std::move(draft.records)});
        }
    }
    return blocks;
}

// The blocks of the next longer span, each the merge of the finer ones in it.
std::vector<Block> coarserBlocks(const std::vector<Block>& finer, std::int64_t span) {
    std::vector<Block> blocks;
    for (const Block& block : finer) {
        const std::int64_t start = blockStart(block.start, span);
        if (blocks.empty() || blocks.back().start != start) {
            blocks.push_back({start, emptyKindSummaries()});
        }
        for (std::size_t k = 0; k < block.summaries.size(); ++k) {
            blocks.back().summaries[k].merge(block.summaries[k]);
        }
    }
    return blocks;
}

// Merges the archived blocks into run (neighbouring blocks, in order), and
// sorts them into those to insert and those to update.
bool mergeArchived(Database& db, std::int64_t span, std::span<Block> run,
                   std::vector<const Block*>& inserts, std::vector<const Block*>& updates,
                   std::string& error) {
    Statement* existing = db.statement(ExistingSql);
    if (existing == nullptr) {
        error = db.errorString();
        return false;
    }
    existing->bindInteger(1, span);
    existing->bindInteger(2, run.front().start);
    existing->bindInteger(3, run.back().start);
    // The rows come in whatever order the engine keeps them (a server's scan
    // of a large table gives a block written anew after the others).
    std::vector<bool> archived(run.size(), false);
    KindSummaries stored;
    while (existing->fetch()) {
        const std::int64_t start = existing->integer(0);
        const auto at = std::lower_bound(
            run.begin(), run.end(), start,
            [](const Block& block, std::int64_t value) { return block.start < value; });
        if (at == run.end() || at->start != start) {
            continue;
        }
        if (!unpackStats(existing->bytes(1), stored)) {
            error = "a rollup block of the archive is damaged";
            return false;
        }
        for (std::size_t k = 0; k < stored.size(); ++k) {
            at->summaries[k].merge(stored[k]);
        }
        archived[static_cast<std::size_t>(at - run.begin())] = true;
    }
    if (existing->failed()) {
        error = db.errorString();
        return false;
    }
    for (std::size_t i = 0; i < run.size(); ++i) {
        (archived[i] ? updates : inserts).push_back(&run[i]);
    }
    return true;
}

bool insertBlocks(Database& db, const BulkTable& table, std::int64_t span,
                  const std::vector<const Block*>& blocks, std::string& error) {
    if (blocks.empty()) {
        return true;
    }
    const auto insert = db.bulkInsert(table);
    bool ok = insert != nullptr;
    std::string stats;
    for (std::size_t i = 0; ok && i < blocks.size(); ++i) {
        stats = packedStats(blocks[i]->summaries);
        insert->addInteger(span);
        insert->addInteger(blocks[i]->start);
        insert->addBytes({reinterpret_cast<const std::uint8_t*>(stats.data()), stats.size()});
        ok = insert->endRow();
    }
    ok = ok && insert->finish();
    if (!ok) {
        error = db.errorString();
    }
    return ok;
}

bool updateBlocks(Database& db, std::int64_t span, const std::vector<const Block*>& blocks,
                  bool& tableReady, std::string& error) {
    if (blocks.empty()) {
        return true;
    }
    if (!tableReady) {
        tableReady = db.execute(db.backend() == Backend::Sqlite ? SqliteUpdateTableSql
                                                                : PostgresUpdateTableSql);
        if (!tableReady) {
            error = db.errorString();
            return false;
        }
    }
    if (!insertBlocks(db, RollupUpdateTable, span, blocks, error)) {
        return false;
    }
    const bool sqlite = db.backend() == Backend::Sqlite;
    if (!db.execute(ApplyUpdatesSql) ||
        !db.execute(sqlite ? SqliteClearUpdatesSql : PostgresClearUpdatesSql)) {
        error = db.errorString();
        return false;
    }
    return true;
}

} // namespace

bool writeRollups(Database& db, BlockDrafts& drafts, std::string& error) {
    static_assert(RollupSpansMs.front() == 60 * 1000, "the drafts are the finest blocks");
    bool updateTableReady = false;
    std::vector<Block> blocks = finestBlocks(drafts);
    for (std::size_t level = 0; level < RollupSpansMs.size(); ++level) {
        const std::int64_t span = RollupSpansMs[level];
        // The next level is made of this one's new blocks, before they are
        // merged with what the archive held.
        std::vector<Block> coarser = level + 1 < RollupSpansMs.size()
                                         ? coarserBlocks(blocks, RollupSpansMs[level + 1])
                                         : std::vector<Block>();
        std::size_t runStart = 0;
        while (runStart < blocks.size()) {
            std::size_t runEnd = runStart + 1;
            while (runEnd < blocks.size() &&
                   blocks[runEnd].start - blocks[runEnd - 1].start <= RunGapBlocks * span) {
                ++runEnd;
            }
            const std::span<Block> run(blocks.begin() + static_cast<std::ptrdiff_t>(runStart),
                                       runEnd - runStart);
            runStart = runEnd;
            std::vector<const Block*> inserts;
            std::vector<const Block*> updates;
            if (!mergeArchived(db, span, run, inserts, updates, error) ||
                !insertBlocks(db, RollupTable, span, inserts, error) ||
                !updateBlocks(db, span, updates, updateTableReady, error)) {
                return false;
            }
        }
        blocks = std::move(coarser);
    }
    return true;
}

} // namespace vantorel::archive
