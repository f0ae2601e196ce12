// SPDX-License-Identifier: GPL-3.0-or-later
#include "telemetry_store.h"

#include <cassert>
#include <cstdint>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vantorel::core {
namespace {

// What a slot that was never filled reads as.
const TelemetryRecord EmptyRecord{};

constexpr std::size_t StorageSize = GroupCount * std::size_t{TelemetryStore::Capacity + 1};

// The storage is large enough to be mapped afresh, so the kernel backs only the
// pages a record is written to. Where transparent huge pages are always on, the
// first record written in a 2 MB range would back all of it: a small log would
// touch megabytes again. Asked only for the whole pages inside the storage.
void keepSmallPages([[maybe_unused]] void* storage, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_NOHUGEPAGE)
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto begin = reinterpret_cast<std::uintptr_t>(storage);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + bytes) / page * page;
    if (first < last) {
        // Only advice: a kernel that declines it costs memory, not correctness.
        static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_NOHUGEPAGE));
    }
#endif
}

} // namespace

TelemetryStore::TelemetryStore()
    : m_storage(std::allocator<TelemetryRecord>().allocate(StorageSize)) {
    keepSmallPages(m_storage, StorageSize * sizeof(TelemetryRecord));
    for (std::size_t g = 0; g < GroupCount; ++g) {
        m_tables[g] = m_storage + g * TableSize;
    }
    // The Status count is a plain number from the start; EPS and Radio stay unset
    // until the first file selection.
    m_countSet[index(ChannelGroup::Status)] = true;
}

TelemetryStore::~TelemetryStore() {
    for (std::size_t g = 0; g < GroupCount; ++g) {
        std::destroy_n(m_tables[g] + 1, m_built[g]);
    }
    std::allocator<TelemetryRecord>().deallocate(m_storage, StorageSize);
}

void TelemetryStore::resetCounts() {
    m_counts.fill(0);
    m_countSet.fill(true);
    m_dropped.fill(0);
    m_turns.fill(0);
    m_rolledOver.fill(false);
}

TelemetryRecord* TelemetryStore::appendBeyondBuilt(std::size_t group) {
    m_countSet[group] = true;
    const int current = m_counts[group];
    if (current < Capacity) {
        // Slots fill in order, so the new record's slot is the next one to build.
        const int number = current + 1;
        assert(number == m_built[group] + 1);
        m_built[group] = number;
        m_counts[group] = number;
        return std::construct_at(m_tables[group] + number);
    }
    if (m_retention == Retention::KeepFirst) {
        ++m_dropped[group];
        return nullptr;
    }
    // The oldest record's slot becomes the newest record's.
    const std::size_t slot = slotOf(group, 1);
    m_turns[group] = (m_turns[group] + 1) % Capacity;
    m_rolledOver[group] = true;
    return m_tables[group] + slot;
}

const TelemetryRecord& TelemetryStore::record(ChannelGroup group, int number) const {
    assert(number >= 0 && number <= Capacity);
    const std::size_t g = index(group);
    if (number == 0) {
        return EmptyRecord;
    }
    const std::size_t slot = slotOf(g, number);
    return slot <= static_cast<std::size_t>(m_built[g]) ? m_tables[g][slot] : EmptyRecord;
}

std::string TelemetryStore::countText(ChannelGroup group) const {
    return m_countSet[index(group)] ? std::to_string(m_counts[index(group)]) : std::string();
}

std::string TelemetryStore::countsText() const {
    std::string text;
    for (int i = 0; i < GroupCount; ++i) {
        const auto group = static_cast<ChannelGroup>(i);
        text += (i == 0 ? "" : " | ") + std::string(ChannelCatalogue::groupName(group)) + ": " +
                countText(group);
    }
    return text;
}

std::int64_t TelemetryStore::droppedCount(ChannelGroup group) const {
    return m_dropped[index(group)];
}

} // namespace vantorel::core
