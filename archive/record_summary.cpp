// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_summary.h"

#include <algorithm>
#include <bit>

namespace vantorel::archive {
namespace {

// The kind byte, then count, first time and last time at 8 bytes each: 25 bytes.
constexpr std::size_t KindHeaderSize = 1 + 3 * 8;
// Min, max and sum, each as an 8-byte double.
constexpr std::size_t ChannelSize = 3 * 8;

// Writes least significant byte first, so the blob is little-endian on any host. For example,
// 0x0102 becomes 02 01 followed by six zero bytes.
void appendWord(std::string& out, std::uint64_t bits) {
    char bytes[8];
    for (char& byte : bytes) {
        byte = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    out.append(bytes, sizeof bytes);
}

// Reads byte 7 first and shifts each later byte in below it, undoing appendWord's order.
std::uint64_t readWord(const std::uint8_t* data) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = bits << 8 | data[i];
    }
    return bits;
}

std::int64_t readInteger(const std::uint8_t* data) {
    return static_cast<std::int64_t>(readWord(data));
}

// Reinterprets the 64 bits as an IEEE 754 double, the inverse of the bit_cast in appendPacked.
double readDouble(const std::uint8_t* data) {
    return std::bit_cast<double>(readWord(data));
}

ChannelStats readStats(const std::uint8_t* data) {
    return {readDouble(data), readDouble(data + 8), readDouble(data + 16)};
}

// The record kind a part of a blob starts with; nothing for any other byte.
std::optional<core::ChannelGroup> partGroup(std::uint8_t kind) {
    // Bytes outside the range from the EPS kind to the Status kind mark a damaged blob.
    if (kind < static_cast<std::uint8_t>(FrameKind::Eps) ||
        kind > static_cast<std::uint8_t>(FrameKind::Status)) {
        return std::nullopt;
    }
    return groupOf(static_cast<FrameKind>(kind));
}

// For example, a kind with 10 channels takes 25 + 10 × 24 = 265 bytes.
std::size_t partSize(core::ChannelGroup group) {
    return KindHeaderSize + static_cast<std::size_t>(channelCountOf(group)) * ChannelSize;
}

} // namespace

void RecordSummary::add(std::int64_t timeMs, std::span<const double, core::ChannelCount> values) {
    // The first record sets both times whatever their values.
    if (m_count == 0 || timeMs < m_firstTime) {
        m_firstTime = timeMs;
    }
    if (m_count == 0 || timeMs > m_lastTime) {
        m_lastTime = timeMs;
    }
    const auto first = static_cast<std::size_t>(firstChannel());
    const auto count = static_cast<std::size_t>(channelCount());
    // The first record seeds min, max and sum. Starting from the zeroed arrays would pin min or
    // max at 0.
    if (m_count++ == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            m_min[i] = m_max[i] = m_sum[i] = values[first + i];
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const double value = values[first + i];
        // A NaN value fails both comparisons, so it never becomes min or max, though it still
        // enters the sum.
        m_min[i] = value < m_min[i] ? value : m_min[i];
        m_max[i] = value > m_max[i] ? value : m_max[i];
        m_sum[i] += value;
    }
}

void RecordSummary::merge(const RecordSummary& other) {
    if (other.m_count == 0) {
        return;
    }
    // The whole of other is copied, its group included.
    if (m_count == 0) {
        *this = other;
        return;
    }
    // Both summaries are taken to be of the same group; only this one's channel count is used.
    m_firstTime = std::min(m_firstTime, other.m_firstTime);
    m_lastTime = std::max(m_lastTime, other.m_lastTime);
    m_count += other.m_count;
    for (std::size_t i = 0; i < static_cast<std::size_t>(channelCount()); ++i) {
        m_min[i] = other.m_min[i] < m_min[i] ? other.m_min[i] : m_min[i];
        m_max[i] = other.m_max[i] > m_max[i] ? other.m_max[i] : m_max[i];
        m_sum[i] += other.m_sum[i];
    }
}

void RecordSummary::appendPacked(std::string& out) const {
    if (m_count == 0) {
        return;
    }
    // Count and times go out as the two's complement bits of the int64 values, and readInteger
    // casts them back.
    out += static_cast<char>(kindOf(m_group));
    appendWord(out, static_cast<std::uint64_t>(m_count));
    appendWord(out, static_cast<std::uint64_t>(m_firstTime));
    appendWord(out, static_cast<std::uint64_t>(m_lastTime));
    for (std::size_t i = 0; i < static_cast<std::size_t>(channelCount()); ++i) {
        appendWord(out, std::bit_cast<std::uint64_t>(m_min[i]));
        appendWord(out, std::bit_cast<std::uint64_t>(m_max[i]));
        appendWord(out, std::bit_cast<std::uint64_t>(m_sum[i]));
    }
}

std::optional<std::size_t> RecordSummary::unpack(std::span<const std::uint8_t> blob) {
    // The checks run in order, so blob[0] is read only when the blob has a byte. The part must be
    // of this summary's own kind and complete.
    if (blob.empty() || partGroup(blob[0]) != m_group || blob.size() < partSize(m_group)) {
        return std::nullopt;
    }
    const std::uint8_t* data = blob.data() + 1;
    m_count = readInteger(data);
    m_firstTime = readInteger(data + 8);
    m_lastTime = readInteger(data + 16);
    data += 24;
    for (std::size_t i = 0; i < static_cast<std::size_t>(channelCount()); ++i) {
        const ChannelStats stats = readStats(data);
        m_min[i] = stats.min;
        m_max[i] = stats.max;
        m_sum[i] = stats.sum;
        data += ChannelSize;
    }
    // The caller steps past exactly this many bytes to reach the next kind's part.
    return partSize(m_group);
}

// The order must match kindIndex, which unpackStats uses to pick the summary for each part.
KindSummaries emptyKindSummaries() {
    return {RecordSummary(core::ChannelGroup::Eps), RecordSummary(core::ChannelGroup::Radio),
            RecordSummary(core::ChannelGroup::Status)};
}

// Empty kinds add nothing, so a set with no records packs to an empty string.
std::string packedStats(const KindSummaries& summaries) {
    std::string out;
    for (const RecordSummary& summary : summaries) {
        summary.appendPacked(out);
    }
    return out;
}

bool unpackStats(std::span<const std::uint8_t> blob, KindSummaries& summaries) {
    // Kinds absent from the blob stay empty. On failure, summaries may hold the parts read before
    // the damage.
    summaries = emptyKindSummaries();
    while (!blob.empty()) {
        const auto group = partGroup(blob[0]);
        if (!group) {
            return false;
        }
        // A kind appearing twice is read twice, and the later part replaces the earlier one.
        const auto size = summaries[kindIndex(kindOf(*group))].unpack(blob);
        if (!size) {
            return false;
        }
        blob = blob.subspan(*size);
    }
    return true;
}

std::optional<PackedChannel> findPackedChannel(std::span<const std::uint8_t> blob, int channel) {
    const core::ChannelGroup wanted = core::ChannelCatalogue::groupOf(channel);
    while (!blob.empty()) {
        const auto group = partGroup(blob[0]);
        // A truncated part ends the search with nothing, like a damaged kind byte.
        if (!group || blob.size() < partSize(*group)) {
            return std::nullopt;
        }
        if (*group == wanted) {
            const std::uint8_t* data = blob.data() + 1;
            // For example, the group's third channel has offset 2, so its stats start at data + 24
            // + 48, which is byte 73 of the part.
            const auto offset =
                static_cast<std::size_t>(channel - core::ChannelCatalogue::firstChannel(wanted));
            return PackedChannel{readInteger(data), readInteger(data + 8), readInteger(data + 16),
                                 readStats(data + 24 + offset * ChannelSize)};
        }
        // Parts of other kinds are skipped whole by their computed size.
        blob = blob.subspan(partSize(*group));
    }
    return std::nullopt;
}

} // namespace vantorel::archive
