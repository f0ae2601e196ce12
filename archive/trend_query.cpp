// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend_query.h"

#include "frame_key.h"
#include "frame_kind.h"
#include "record_summary.h"
#include "rollup_levels.h"

#include <algorithm>
#include <cmath>

namespace vantorel::archive {
namespace {

// The start bounds the caller passes are block boundaries of span, so every row found lies wholly
// inside [from, to).
constexpr std::string_view BlocksSql =
    "SELECT stats FROM rollup WHERE span = ? AND start >= ? AND start < ?";

// The channels of one kind whose values a records query reads at once; more
// of one kind take another query.
constexpr std::size_t RecordChannels = 4;

// The time and the values of RecordChannels channels of one kind's records,
// each channel chosen by a bound number.
const std::string& recordsSql() {
    // Built once, on first use. The text depends only on RecordChannels and core::ChannelCount.
    static const std::string sql = [] {
        std::string text = "SELECT time";
        for (std::size_t i = 0; i < RecordChannels; ++i) {
            // Each CASE turns a bound channel number into its column: binding 5 selects c5. A
            // number with no WHEN yields NULL, since there is no ELSE. Parameters
            // 1..RecordChannels are these CASEs, in order.
            text += ", CASE ?";
            for (int channel = 0; channel < core::ChannelCount; ++channel) {
                const std::string column = std::to_string(channel);
                text += " WHEN " + column + " THEN c" + column;
            }
            text += " END";
        }
        // The three parameters after the CASEs are the id bounds and the kind, bound in that order
        // by readRecordsOf.
        return text + " FROM frame WHERE id >= ? AND id < ? AND kind = ?";
    }();
    return sql;
}

// Rounds time up to the next block boundary of span, and leaves a time that is already on one as
// it is. If blockStart(1500, 1000) gives 1000, the result is 2000; if blockStart(2000, 1000) gives
// 2000, the result is 2000.
std::int64_t ceilTo(std::int64_t time, std::int64_t span) {
    const std::int64_t start = blockStart(time, span);
    return start == time ? time : start + span;
}

} // namespace

bool TrendQuery::read(int channel, const TimeRange& range, int points,
                      std::vector<TrendBucket>& buckets) {
    std::vector<std::vector<TrendBucket>> lists;
    // On success lists holds exactly one entry, so front() is valid.
    if (!read(std::span(&channel, 1), range, points, lists)) {
        return false;
    }
    buckets = std::move(lists.front());
    return true;
}

bool TrendQuery::read(std::span<const int> channels, const TimeRange& range, int points,
                      std::vector<std::vector<TrendBucket>>& buckets) {
    // Every member a read uses is reset here, so one TrendQuery can serve many reads. Each series
    // starts with points zeroed buckets and sums, indexed by bucket number.
    m_errorString.clear();
    m_range = range;
    m_points = points;
    m_series.clear();
    for (const int channel : channels) {
        m_series.push_back({channel, std::vector<TrendBucket>(static_cast<std::size_t>(points)),
                            std::vector<double>(static_cast<std::size_t>(points))});
    }
    m_rowsRead = 0;

    // Bucket length in ms: a range of 3,600,000 ms in 60 points gives 60,000.
    const double width = static_cast<double>(range.to - range.from) / points;
    int level = -1;
    // Keeps the highest index whose span fits in a bucket. Level stays -1 when none fits, and then
    // only records are read.
    for (std::size_t i = 0; i < RollupSpansMs.size(); ++i) {
        if (static_cast<double>(RollupSpansMs[i]) <= width) {
            level = static_cast<int>(i);
        }
    }
    // On failure the caller's buckets are left untouched.
    if (!cover(range.from, range.to, level)) {
        return false;
    }

    // add only accumulates, so index and mean are filled in here. Buckets with count 0 are
    // dropped, and the rest stay in index order. Example: sum 30 over count 3 gives mean 10.
    buckets.assign(m_series.size(), {});
    for (std::size_t place = 0; place < m_series.size(); ++place) {
        Series& series = m_series[place];
        for (std::size_t i = 0; i < series.buckets.size(); ++i) {
            TrendBucket& bucket = series.buckets[i];
            if (bucket.count == 0) {
                continue;
            }
            bucket.index = static_cast<int>(i);
            bucket.mean = series.sums[i] / static_cast<double>(bucket.count);
            buckets[place].push_back(bucket);
        }
    }
    return true;
}

// Reads the aligned middle as blocks of this level and hands each ragged end to the next level
// down, ending at the records. With span 1000, from 1500 and to 4200, blocks cover [2000, 4000),
// while [1500, 2000) and [4000, 4200) go one level lower.
bool TrendQuery::cover(std::int64_t from, std::int64_t to, int level) {
    if (from >= to) {
        return true;
    }
    if (level < 0) {
        return readRecords(from, to);
    }
    const std::int64_t span = RollupSpansMs[static_cast<std::size_t>(level)];
    const std::int64_t coreFrom = ceilTo(from, span);
    const std::int64_t coreTo = blockStart(to, span);
    // No whole block fits, so the whole range drops a level.
    if (coreFrom >= coreTo) {
        return cover(from, to, level - 1);
    }
    // The && stops at the first failure, which has already set m_errorString.
    return cover(from, coreFrom, level - 1) && readBlocks(span, coreFrom, coreTo) &&
           cover(coreTo, to, level - 1);
}

void TrendQuery::add(std::size_t place, std::int64_t firstTime, std::int64_t lastTime,
                     std::int64_t count, double min, double max, double sum) {
    // Maps firstTime linearly onto [0, points). With range 0..60000 and 60 points, time 59999
    // gives 59.999, which is bucket 59. The clamp puts times outside the range into the end
    // buckets. A block lands by its first time alone.
    const double position = static_cast<double>(firstTime - m_range.from) * m_points /
                            static_cast<double>(m_range.to - m_range.from);
    const auto index = static_cast<std::size_t>(
        std::clamp(static_cast<int>(std::floor(position)), 0, m_points - 1));
    Series& series = m_series[place];
    TrendBucket& bucket = series.buckets[index];
    // A count of 0 marks an empty bucket, so its first contribution sets the extremes rather than
    // merging with the zeros.
    if (bucket.count == 0) {
        bucket.firstTime = firstTime;
        bucket.lastTime = lastTime;
        bucket.min = min;
        bucket.max = max;
    } else {
        bucket.firstTime = std::min(bucket.firstTime, firstTime);
        bucket.lastTime = std::max(bucket.lastTime, lastTime);
        bucket.min = std::min(bucket.min, min);
        bucket.max = std::max(bucket.max, max);
    }
    bucket.count += count;
    // Sums are kept apart so the mean is divided once, at the end of read.
    series.sums[index] += sum;
}

bool TrendQuery::readBlocks(std::int64_t span, std::int64_t from, std::int64_t to) {
    Statement* blocks = m_db.statement(BlocksSql);
    if (blocks == nullptr) {
        m_errorString = m_db.errorString();
        return false;
    }
    blocks->bindInteger(1, span);
    blocks->bindInteger(2, from);
    blocks->bindInteger(3, to);
    while (blocks->fetch()) {
        ++m_rowsRead;
        // The stats blob packs several channels. A channel absent from a block adds nothing to it.
        const std::span<const std::uint8_t> stats = blocks->bytes(0);
        for (std::size_t place = 0; place < m_series.size(); ++place) {
            if (const auto part = findPackedChannel(stats, m_series[place].channel)) {
                add(place, part->firstTime, part->lastTime, part->count, part->stats.min,
                    part->stats.max, part->stats.sum);
            }
        }
    }
    // After fetch stops, failed() tells an error apart from the end of the rows.
    if (blocks->failed()) {
        m_errorString = m_db.errorString();
        return false;
    }
    return true;
}

bool TrendQuery::readRecords(std::int64_t from, std::int64_t to) {
    // One query per kind of packet and each RecordChannels channels of it.
    std::vector<std::pair<std::int64_t, std::vector<std::size_t>>> kinds;
    // Groups places by packet kind, at most RecordChannels per group. find_if takes the first
    // group of that kind with room. Channels of kinds A, A, B become groups A:[0,1] and B:[2].
    for (std::size_t place = 0; place < m_series.size(); ++place) {
        const auto kind = static_cast<std::int64_t>(
            kindOf(core::ChannelCatalogue::groupOf(m_series[place].channel)));
        auto found = std::find_if(kinds.begin(), kinds.end(), [&](const auto& entry) {
            return entry.first == kind && entry.second.size() < RecordChannels;
        });
        if (found == kinds.end()) {
            kinds.push_back({kind, {}});
            found = kinds.end() - 1;
        }
        found->second.push_back(place);
    }
    for (const auto& [kind, places] : kinds) {
        if (!readRecordsOf(from, to, kind, places)) {
            return false;
        }
    }
    return true;
}

bool TrendQuery::readRecordsOf(std::int64_t from, std::int64_t to, std::int64_t kind,
                               std::span<const std::size_t> places) {
    Statement* records = m_db.statement(recordsSql());
    if (records == nullptr) {
        m_errorString = m_db.errorString();
        return false;
    }
    // Places beyond those given read the first channel again, unused.
    for (std::size_t i = 0; i < RecordChannels; ++i) {
        // Every CASE parameter must have a value. Slots past places.size() reuse places[0]'s
        // channel, and their columns are never read, because the loop below stops at
        // places.size().
        records->bindInteger(static_cast<int>(i) + 1,
                             m_series[places[i < places.size() ? i : 0]].channel);
    }
    constexpr int After = static_cast<int>(RecordChannels) + 1;
    // Ids run from FrameKey::firstAt(from) up to, not including, FrameKey::firstAt(to).
    records->bindInteger(After, FrameKey::firstAt(from));
    records->bindInteger(After + 1, FrameKey::firstAt(to));
    records->bindInteger(After + 2, kind);
    while (records->fetch()) {
        ++m_rowsRead;
        const std::int64_t time = records->integer(0);
        for (std::size_t i = 0; i < places.size(); ++i) {
            // Column i + 1 is the value of places[i]. A record counts once, with min, max and sum
            // all equal to its value.
            const double value = records->real(static_cast<int>(i) + 1);
            add(places[i], time, time, 1, value, value, value);
        }
    }
    if (records->failed()) {
        m_errorString = m_db.errorString();
        return false;
    }
    return true;
}

} // namespace vantorel::archive
