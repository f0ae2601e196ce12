// The record store: one table of decoded packets per channel group, each with
// its record count.
//
// Every table has slots 0..Capacity; records live in slots 1..count, and slot 0
// is never written. Resetting the counts does not clear the tables, so slots
// above a new count keep the records of earlier readings until a new packet
// overwrites them; the record display shows them as they are.
#pragma once

#include "channel_catalogue.h"
#include "telemetry_record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::core {

class TelemetryStore final {
public:
    static constexpr int Capacity = 10000;

    TelemetryStore();

    // Sets all three counts to 0 (EPS and Radio become set); tables untouched.
    void resetCounts();

    // Raises the group's count and returns the slot the new count names, for the
    // decoder to fill. Returns nullptr and leaves the count at Capacity when the
    // table is full; the packet is then counted in droppedCount().
    TelemetryRecord* appendRecord(ChannelGroup group);

    // slot must be 0..Capacity.
    const TelemetryRecord& record(ChannelGroup group, int slot) const;

    // The count as a number: 0 while unset.
    int count(ChannelGroup group) const { return m_counts[index(group)].value_or(0); }
    // EPS and Radio counts are unset from start-up until the first reset.
    bool isCountSet(ChannelGroup group) const { return m_counts[index(group)].has_value(); }
    // Decimal digits, or the empty text while unset.
    std::string countText(ChannelGroup group) const;
    // "EPS: 12 | Radio: 3 | Status: 0"
    std::string countsText() const;

    // Packets not stored because their table was full, since the last reset.
    // Wider than the counts: a huge log can drop more packets than an int holds.
    std::int64_t droppedCount(ChannelGroup group) const;

private:
    static constexpr std::size_t index(ChannelGroup group) {
        return static_cast<std::size_t>(group);
    }

    std::array<std::vector<TelemetryRecord>, GroupCount> m_tables;
    std::array<std::optional<int>, GroupCount> m_counts;
    std::array<std::int64_t, GroupCount> m_dropped{};
};

} // namespace vantorel::core
