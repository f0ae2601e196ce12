#include "telemetry_store.h"

#include <cassert>

namespace vantorel::core {

TelemetryStore::TelemetryStore() {
    for (auto& table : m_tables) {
        table.resize(Capacity + 1);
    }
    // The Status count is a plain number from the start; EPS and Radio stay unset
    // until the first file selection.
    m_counts[index(ChannelGroup::Status)] = 0;
}

void TelemetryStore::resetCounts() {
    m_counts.fill(0);
    m_dropped.fill(0);
}

TelemetryRecord* TelemetryStore::appendRecord(ChannelGroup group) {
    auto& count = m_counts[index(group)];
    const int current = count.value_or(0);
    if (current >= Capacity) {
        ++m_dropped[index(group)];
        return nullptr;
    }
    count = current + 1;
    return &m_tables[index(group)][static_cast<std::size_t>(current + 1)];
}

const TelemetryRecord& TelemetryStore::record(ChannelGroup group, int slot) const {
    assert(slot >= 0 && slot <= Capacity);
    return m_tables[index(group)][static_cast<std::size_t>(slot)];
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
