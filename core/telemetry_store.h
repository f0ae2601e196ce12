// SPDX-License-Identifier: GPL-3.0-or-later
// The record store: one table of decoded packets per channel group, each with
// its record count.
//
// Records are numbered 1..count (0 is never a record). A table takes memory
// only for the slots a reading filled: a slot never filled reads as an empty
// record (no timestamp, every value 0), so a small log touches little memory.
// Resetting the counts does not clear the tables: slots above a new count keep
// the records of earlier readings until a new packet overwrites them, and the
// record display shows them as they are.
//
// What happens at Capacity depends on the retention. Reading files keeps the
// first records (KeepFirst): later packets are dropped and counted. A live
// session keeps the newest (KeepNewest): the table becomes a ring, the oldest
// record gives way, the count stays at Capacity and record 1 is always the
// oldest kept.
#pragma once

#include "channel_catalogue.h"
#include "telemetry_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantorel::core {

class TelemetryStore final {
public:
    static constexpr int Capacity = 10000;

    enum class Retention { KeepFirst, KeepNewest };

    TelemetryStore();
    ~TelemetryStore();
    TelemetryStore(const TelemetryStore&) = delete;
    TelemetryStore& operator=(const TelemetryStore&) = delete;
    TelemetryStore(TelemetryStore&&) = delete;
    TelemetryStore& operator=(TelemetryStore&&) = delete;

    // Sets all three counts to 0 (EPS and Radio become set), clears the drop
    // counts and roll-overs; tables untouched. The retention stays.
    void resetCounts();

    // KeepFirst from start-up. Meant to be set together with a reset.
    void setRetention(Retention retention) { m_retention = retention; }
    Retention retention() const { return m_retention; }

    // Raises the group's count and returns the record the new count names, for
    // the decoder to fill. A full table: KeepFirst returns nullptr, leaves the
    // count at Capacity and counts the packet in droppedCount(); KeepNewest
    // returns the oldest record's storage as the new record Capacity (to be
    // overwritten whole: the decoder writes the timestamp and every channel
    // of the group).
    TelemetryRecord* appendRecord(ChannelGroup group) {
        const std::size_t g = index(group);
        const int number = m_counts[g] + 1;
        // The way of every packet but those of a table's first filling: a
        // built slot. Below Capacity the ring has not turned, so record n is
        // slot n; and a table with a built slot has its count set already.
        if (number <= m_built[g]) [[likely]] {
            m_counts[g] = number;
            return m_tables[g] + number;
        }
        return appendBeyondBuilt(g);
    }

    // Record number 0..Capacity; 0 and records never filled read as empty.
    const TelemetryRecord& record(ChannelGroup group, int number) const;

    // The count as a number: 0 while unset.
    int count(ChannelGroup group) const { return m_counts[index(group)]; }
    // EPS and Radio counts are unset from start-up until the first reset.
    bool isCountSet(ChannelGroup group) const { return m_countSet[index(group)]; }
    // Decimal digits, or the empty text while unset.
    std::string countText(ChannelGroup group) const;
    // "EPS: 12 | Radio: 3 | Status: 0"
    std::string countsText() const;

    // Packets not stored because their table was full, since the last reset.
    // Wider than the counts: a huge log can drop more packets than an int holds.
    std::int64_t droppedCount(ChannelGroup group) const;
    // KeepNewest: whether the group's oldest records gave way to newer ones
    // since the last reset.
    bool rolledOver(ChannelGroup group) const { return m_rolledOver[index(group)]; }

private:
    static constexpr std::size_t index(ChannelGroup group) {
        return static_cast<std::size_t>(group);
    }
    static constexpr std::size_t TableSize = Capacity + 1;

    // Where record number 1..Capacity lives in the group's table.
    std::size_t slotOf(std::size_t group, int number) const {
        const int slot = number + m_turns[group];
        return static_cast<std::size_t>(slot > Capacity ? slot - Capacity : slot);
    }
    // appendRecord beyond the built slots: a slot's first filling, or a full table.
    TelemetryRecord* appendBeyondBuilt(std::size_t group);

    // The tables' storage, allocated once and never moved; a slot holds a
    // record only once built (slots 1..m_built, filled in order), so the
    // memory of slots never filled is never touched. Slot 0 is never built.
    TelemetryRecord* m_storage = nullptr;
    std::array<TelemetryRecord*, GroupCount> m_tables{};
    std::array<int, GroupCount> m_built{};
    std::array<int, GroupCount> m_counts{};
    std::array<bool, GroupCount> m_countSet{};
    std::array<std::int64_t, GroupCount> m_dropped{};
    // KeepNewest: how far the ring turned, 0..Capacity-1; record 1 lives in
    // slot m_turns + 1. Never turned while the count is below Capacity.
    std::array<int, GroupCount> m_turns{};
    std::array<bool, GroupCount> m_rolledOver{};
    Retention m_retention = Retention::KeepFirst;
};

} // namespace vantorel::core
