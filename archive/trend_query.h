// SPDX-License-Identifier: GPL-3.0-or-later
// One channel over a span of time in N buckets of equal length, each with the
// first and last time, count, min, max and mean of the records in it: what a
// chart needs to draw a min-max band with the mean at any zoom.
//
// The span is covered by the longest rollup blocks no longer than a bucket,
// and at its ends, where such blocks would reach outside it, by shorter ones
// and finally by the records themselves, so every record in the span is
// counted once and none outside it. A block falls in the bucket of its first
// record; as it is no longer than a bucket, a bucket's last time may reach a
// little into the next bucket's length, never into its records. Buckets
// without records are left out: the gaps between passes.
#pragma once

#include "archive.h"
#include "time_range.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantorel::archive {

struct TrendBucket {
    // 0 .. points - 1.
    int index = 0;
    std::int64_t firstTime = 0;
    std::int64_t lastTime = 0;
    std::int64_t count = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
};

class TrendQuery final {
public:
    explicit TrendQuery(Archive& archive)
        : m_db(archive.database()) {}

    // channel 0..31; points 1 or more; range not empty. The buckets that hold
    // records, in order. False with errorString() on a failure.
    bool read(int channel, const TimeRange& range, int points, std::vector<TrendBucket>& buckets);
    // Several channels over the same range and points at the cost of about
    // one: each rollup row and record is read once for all of them. buckets
    // gets one list per channel, in the order of channels.
    bool read(std::span<const int> channels, const TimeRange& range, int points,
              std::vector<std::vector<TrendBucket>>& buckets);

    const std::string& errorString() const { return m_errorString; }

    // Rows the latest read took from the database: blocks and records.
    std::int64_t rowsRead() const { return m_rowsRead; }

private:
    // Covers [from, to) with blocks of level (an index of RollupSpansMs) and
    // shorter ones; level -1 reads the records.
    bool cover(std::int64_t from, std::int64_t to, int level);
    bool readBlocks(std::int64_t span, std::int64_t from, std::int64_t to);
    bool readRecords(std::int64_t from, std::int64_t to);
    // Up to RecordChannels channels of one packet kind, by their places in m_channels.
    bool readRecordsOf(std::int64_t from, std::int64_t to, std::int64_t kind,
                       std::span<const std::size_t> places);
    void add(std::size_t place, std::int64_t firstTime, std::int64_t lastTime, std::int64_t count,
             double min, double max, double sum);

    // The channels asked for, each with its buckets and their sums.
    struct Series {
        int channel = 0;
        std::vector<TrendBucket> buckets;
        std::vector<double> sums;
    };

    Database& m_db;
    std::string m_errorString;
    std::vector<Series> m_series;
    TimeRange m_range;
    int m_points = 0;
    std::int64_t m_rowsRead = 0;
};

} // namespace vantorel::archive
