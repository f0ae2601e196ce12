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

constexpr std::string_view BlocksSql =
    "SELECT stats FROM rollup WHERE span = ? AND start >= ? AND start < ?";

// One channel's value, the channel chosen by a bound number.
constexpr std::string_view RecordsSql =
    "SELECT time, CASE ? WHEN 0 THEN c0 WHEN 1 THEN c1 WHEN 2 THEN c2 WHEN 3 THEN c3"
    " WHEN 4 THEN c4 WHEN 5 THEN c5 WHEN 6 THEN c6 WHEN 7 THEN c7 WHEN 8 THEN c8"
    " WHEN 9 THEN c9 WHEN 10 THEN c10 WHEN 11 THEN c11 WHEN 12 THEN c12 WHEN 13 THEN c13"
    " WHEN 14 THEN c14 WHEN 15 THEN c15 WHEN 16 THEN c16 WHEN 17 THEN c17 WHEN 18 THEN c18"
    " WHEN 19 THEN c19 WHEN 20 THEN c20 WHEN 21 THEN c21 WHEN 22 THEN c22 WHEN 23 THEN c23"
    " WHEN 24 THEN c24 WHEN 25 THEN c25 WHEN 26 THEN c26 WHEN 27 THEN c27 WHEN 28 THEN c28"
    " WHEN 29 THEN c29 WHEN 30 THEN c30 WHEN 31 THEN c31 END"
    " FROM frame WHERE id >= ? AND id < ? AND kind = ?";

std::int64_t ceilTo(std::int64_t time, std::int64_t span) {
    const std::int64_t start = blockStart(time, span);
    return start == time ? time : start + span;
}

} // namespace

bool TrendQuery::read(int channel, const TimeRange& range, int points,
                      std::vector<TrendBucket>& buckets) {
    m_errorString.clear();
    m_channel = channel;
    m_range = range;
    m_points = points;
    m_buckets.assign(static_cast<std::size_t>(points), TrendBucket{});
    m_sums.assign(static_cast<std::size_t>(points), 0);
    m_rowsRead = 0;

    const double width = static_cast<double>(range.to - range.from) / points;
    int level = -1;
    for (std::size_t i = 0; i < RollupSpansMs.size(); ++i) {
        if (static_cast<double>(RollupSpansMs[i]) <= width) {
            level = static_cast<int>(i);
        }
    }
    if (!cover(range.from, range.to, level)) {
        return false;
    }

    buckets.clear();
    for (std::size_t i = 0; i < m_buckets.size(); ++i) {
        TrendBucket& bucket = m_buckets[i];
        if (bucket.count == 0) {
            continue;
        }
        bucket.index = static_cast<int>(i);
        bucket.mean = m_sums[i] / static_cast<double>(bucket.count);
        buckets.push_back(bucket);
    }
    return true;
}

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
    if (coreFrom >= coreTo) {
        return cover(from, to, level - 1);
    }
    return cover(from, coreFrom, level - 1) && readBlocks(span, coreFrom, coreTo) &&
           cover(coreTo, to, level - 1);
}

void TrendQuery::add(std::int64_t firstTime, std::int64_t lastTime, std::int64_t count, double min,
                     double max, double sum) {
    const double position = static_cast<double>(firstTime - m_range.from) * m_points /
                            static_cast<double>(m_range.to - m_range.from);
    const auto index = static_cast<std::size_t>(
        std::clamp(static_cast<int>(std::floor(position)), 0, m_points - 1));
    TrendBucket& bucket = m_buckets[index];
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
    m_sums[index] += sum;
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
        if (const auto part = findPackedChannel(blocks->bytes(0), m_channel)) {
            add(part->firstTime, part->lastTime, part->count, part->stats.min, part->stats.max,
                part->stats.sum);
        }
    }
    if (blocks->failed()) {
        m_errorString = m_db.errorString();
        return false;
    }
    return true;
}

bool TrendQuery::readRecords(std::int64_t from, std::int64_t to) {
    const core::ChannelGroup group = core::ChannelCatalogue::groupOf(m_channel);
    Statement* records = m_db.statement(RecordsSql);
    if (records == nullptr) {
        m_errorString = m_db.errorString();
        return false;
    }
    records->bindInteger(1, m_channel);
    records->bindInteger(2, FrameKey::firstAt(from));
    records->bindInteger(3, FrameKey::firstAt(to));
    records->bindInteger(4, static_cast<std::int64_t>(kindOf(group)));
    while (records->fetch()) {
        ++m_rowsRead;
        const double value = records->real(1);
        const std::int64_t time = records->integer(0);
        add(time, time, 1, value, value, value);
    }
    if (records->failed()) {
        m_errorString = m_db.errorString();
        return false;
    }
    return true;
}

} // namespace vantorel::archive
