// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry_store.h"

#include <cassert>

namespace vantorel::core {
namespace {

// What a slot that was never filled reads as.
const TelemetryRecord EmptyRecord{};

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

TelemetryStore::Block& TelemetryStore::allocateBlock(std::unique_ptr<Block>& block) {
    // Default-initialised: every record starts empty by its own initialisers,
    // without zeroing the block first.
    block.reset(new Block);
    return *block;
}

TelemetryRecord* TelemetryStore::appendRecord(ChannelGroup group) {
    const std::size_t g = index(group);
    auto& count = m_counts[g];
    const int current = count.value_or(0);
    if (current >= Capacity) [[unlikely]] {
        if (m_retention == Retention::KeepFirst) {
            ++m_dropped[g];
            return nullptr;
        }
        // The oldest record's slot becomes the newest record's.
        const std::size_t slot = slotOf(g, 1);
        m_turns[g] = (m_turns[g] + 1) % Capacity;
        m_rolledOver[g] = true;
        return &fillSlot(g, slot);
    }
    count = current + 1;
    return &fillSlot(g, slotOf(g, current + 1));
}

const TelemetryRecord& TelemetryStore::record(ChannelGroup group, int number) const {
    assert(number >= 0 && number <= Capacity);
    if (number == 0) {
        return EmptyRecord;
    }
    const std::size_t slot = slotOf(index(group), number);
    const auto& block = m_tables[index(group)][slot / BlockSize];
    return block ? (*block)[slot % BlockSize] : EmptyRecord;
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
