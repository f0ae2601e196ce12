// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry_store.h"

#include <algorithm>
#include <cassert>

namespace vantorel::core {
namespace {

// What a slot that was never filled reads as.
const TelemetryRecord EmptyRecord{};

// The first allocation of a table: a small log needs no more.
constexpr std::size_t FirstTableSize = 64;

} // namespace

TelemetryStore::TelemetryStore() {
    // The Status count is a plain number from the start; EPS and Radio stay unset
    // until the first file selection.
    m_counts[index(ChannelGroup::Status)] = 0;
}

void TelemetryStore::resetCounts() {
    m_counts.fill(0);
    m_dropped.fill(0);
    m_turns.fill(0);
    m_rolledOver.fill(false);
}

std::size_t TelemetryStore::slotOf(ChannelGroup group, int number) const {
    const int turns = m_turns[index(group)];
    if (turns == 0 || number == 0) {
        return static_cast<std::size_t>(number);
    }
    return static_cast<std::size_t>((number - 1 + turns) % Capacity + 1);
}

TelemetryRecord* TelemetryStore::appendRecord(ChannelGroup group) {
    const std::size_t g = index(group);
    auto& count = m_counts[g];
    const int current = count.value_or(0);
    if (current >= Capacity) {
        if (m_retention == Retention::KeepFirst) {
            ++m_dropped[g];
            return nullptr;
        }
        // The oldest record's slot becomes the newest record's.
        const std::size_t slot = slotOf(group, 1);
        m_turns[g] = (m_turns[g] + 1) % Capacity;
        m_rolledOver[g] = true;
        return &m_tables[g][slot];
    }
    count = current + 1;
    const std::size_t slot = slotOf(group, current + 1);
    auto& table = m_tables[g];
    if (slot >= table.size()) {
        if (slot >= table.capacity()) {
            // Doubling, but never beyond the whole table.
            table.reserve(std::min(std::max(FirstTableSize, 2 * table.capacity()),
                                   static_cast<std::size_t>(Capacity) + 1));
        }
        table.resize(slot + 1);
    }
    return &table[slot];
}

const TelemetryRecord& TelemetryStore::record(ChannelGroup group, int number) const {
    assert(number >= 0 && number <= Capacity);
    const auto& table = m_tables[index(group)];
    const std::size_t slot = slotOf(group, number);
    return slot < table.size() ? table[slot] : EmptyRecord;
}

std::string TelemetryStore::countText(ChannelGroup group) const {
    const auto& count = m_counts[index(group)];
    return count ? std::to_string(*count) : std::string();
}

std::string TelemetryStore::countsText() const {
    return "EPS: " + countText(ChannelGroup::Eps) + " | Radio: " + countText(ChannelGroup::Radio) +
           " | Status: " + countText(ChannelGroup::Status);
}

std::int64_t TelemetryStore::droppedCount(ChannelGroup group) const {
    return m_dropped[index(group)];
}

} // namespace vantorel::core
