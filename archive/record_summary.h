// SPDX-License-Identifier: GPL-3.0-or-later
// The count, first and last time, and every channel's min, max and sum of a
// set of records: per kind, for a rollup block, a trend bucket, a pass. Two
// summaries of disjoint sets merge into the summary of both, so rollups are
// built in memory as frames arrive and merged into those already archived.
//
// Stored as a blob (the stats column of rollup and pass), the kinds that have
// records one after the other, each as
//
//   kind       1 byte (1 EPS, 2 Radio, 3 Status)
//   count      int64
//   first      int64, ms
//   last       int64, ms
//   channels   min, max, sum as doubles, for each channel of the kind in order
//
// every number little-endian, doubles in IEEE 754: 25 + 24 bytes a channel.
#pragma once

#include "frame_kind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantorel::archive {

struct ChannelStats {
    double min = 0;
    double max = 0;
    double sum = 0;
};

class RecordSummary final {
public:
    explicit RecordSummary(core::ChannelGroup group = core::ChannelGroup::Eps)
        : m_group(group) {}

    core::ChannelGroup group() const { return m_group; }
    std::int64_t count() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::int64_t firstTime() const { return m_firstTime; }
    std::int64_t lastTime() const { return m_lastTime; }
    // channel is a channel number of the summary's group.
    ChannelStats channel(int channel) const {
        const auto i = static_cast<std::size_t>(channel - firstChannel());
        return {m_min[i], m_max[i], m_sum[i]};
    }
    double mean(int channel) const {
        return m_count == 0 ? 0 : this->channel(channel).sum / static_cast<double>(m_count);
    }

    // One record at timeMs; values indexed by channel number.
    void add(std::int64_t timeMs, std::span<const double, core::ChannelCount> values);
    void merge(const RecordSummary& other);

    // Appends this kind's part of a stats blob (nothing when empty).
    void appendPacked(std::string& out) const;
    // Reads one kind's part at the start of blob; the bytes it took, or
    // nothing when the blob is damaged.
    std::optional<std::size_t> unpack(std::span<const std::uint8_t> blob);

private:
    int firstChannel() const { return core::ChannelCatalogue::firstChannel(m_group); }
    int channelCount() const { return channelCountOf(m_group); }

    core::ChannelGroup m_group;
    std::int64_t m_count = 0;
    std::int64_t m_firstTime = 0;
    std::int64_t m_lastTime = 0;
    // Each statistic of every channel side by side, so adding a record is a
    // few vector instructions.
    std::array<double, MaxChannelsPerKind> m_min{};
    std::array<double, MaxChannelsPerKind> m_max{};
    std::array<double, MaxChannelsPerKind> m_sum{};
};

// The three kinds of records in one set, by kindIndex.
using KindSummaries = std::array<RecordSummary, core::GroupCount>;
KindSummaries emptyKindSummaries();

// The stats blob of summaries, and back; false when the blob is damaged.
std::string packedStats(const KindSummaries& summaries);
bool unpackStats(std::span<const std::uint8_t> blob, KindSummaries& summaries);

// One channel's part of a stats blob: its kind's count and times, its stats;
// nothing when the blob holds no records of the channel's kind (or is damaged).
struct PackedChannel {
    std::int64_t count;
    std::int64_t firstTime;
    std::int64_t lastTime;
    ChannelStats stats;
};
std::optional<PackedChannel> findPackedChannel(std::span<const std::uint8_t> blob, int channel);

} // namespace vantorel::archive
